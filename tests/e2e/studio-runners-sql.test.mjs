// SQL blocks in the real window: each run gets a fresh in-memory SQLite database in its own
// worker, the table of the last statement is shown under the block, "Create table" writes it
// into the document after the block, and a failing statement shows as an error.
import assert from "node:assert/strict";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { testLimit, waitFor } from "./lib/harness.mjs";
import { click, openNewVault, persistentFolder, waitForSelector, waitForValue } from "./lib/studio.mjs";

const documentText = [
  "# Queries",
  "",
  "```sql",
  "SELECT 1; SELECT 2 AS b, 'two' AS word;",
  "```",
  "",
  "Between the queries.",
  "",
  "```sqlite",
  "SELECT * FROM missing_table;",
  "```",
  "",
  "The end.",
  "",
].join("\n");

/** The block's drawn output: its heading, its text and its table, as the writer sees them. */
const readOutput = `
  const output = document.querySelector(arguments[0]);
  if (output === null || output.hidden) return null;
  const texts = (css) => [...output.querySelectorAll(css)].map((e) => e.textContent);
  const table = output.querySelector("table");
  return {
    name: output.querySelector(".code-output__name")?.textContent ?? null,
    text: texts(".code-output__text"),
    header: table === null ? null : [...table.tHead.rows[0].cells].map((cell) => cell.textContent),
    rows: table === null ? null : [...table.tBodies[0].rows].map((row) => [...row.cells].map((cell) => cell.textContent)),
  };`;

/** Clicks a control of a block after scrolling it to the middle of the editor, as a writer would. */
async function clickInBlock(app, css, text) {
  await waitForSelector(app, css, text);
  await app.execute(
    `const [css, text] = arguments;
     [...document.querySelectorAll(css)]
       .find((e) => text === null || (e.textContent ?? "").includes(text))
       ?.scrollIntoView({ block: "center" });`,
    css,
    text ?? null,
  );
  await click(app, css, text);
}

test("SQL code blocks", testLimit, async (t) => {
  const place = persistentFolder(t);
  const app = await place.start();
  const root = app.vaultFolder("Queries");
  writeFileSync(join(root, "queries.md"), documentText);
  const vaultId = await openNewVault(app, root);
  await click(app, `#explorer [role="treeitem"][data-path="queries.md"] .explorer-row__name`);
  const tab = `section.document-tab[data-locator="${vaultId}:queries.md"]`;
  await waitForSelector(app, `${tab}[data-phase="ready"] .cm-content`);
  const query = `${tab} .code-block[data-language="sql"]`;
  const failing = `${tab} .code-block[data-language="sqlite"]`;

  await t.test("offers a run in a fresh database", async () => {
    const run = await waitForValue(
      app,
      "the Run button",
      `const button = document.querySelector(arguments[0]);
       return button && { text: button.textContent, title: button.title, disabled: button.disabled };`,
      [`${query} .code-block__run`],
    );
    assert.deepEqual(run, {
      text: "Run",
      title: "Run in a fresh, in-memory SQLite database",
      disabled: false,
    });
  });

  await t.test("shows the table of the last statement", async () => {
    await clickInBlock(app, `${query} .code-block__run`);
    const shown = await waitForValue(
      app,
      "the query's table",
      `const read = () => { ${readOutput} };
       const output = read();
       return output !== null && output.rows !== null ? output : null;`,
      [`${query} .code-output`],
      60000,
    );
    assert.deepEqual(shown, { name: "Output", text: [], header: ["b", "word"], rows: [["2", "two"]] });
  });

  await t.test("writes the result as a Markdown table after the block", async () => {
    await clickInBlock(app, `${query} .code-block__button`, "Create table");
    const expected = [
      "```sql",
      "SELECT 1; SELECT 2 AS b, 'two' AS word;",
      "```",
      "",
      "| b | word |",
      "| --- | --- |",
      "| 2 | two |",
      "",
      "Between the queries.",
    ].join("\n");
    const saved = await waitFor("the table saved after the block", () => {
      const text = readFileSync(join(root, "queries.md"), "utf8");
      return text.includes("| b | word |") ? text : undefined;
    });
    assert.ok(saved.includes(expected), `the document reads:\n${saved}`);
    assert.ok(saved.endsWith("```sqlite\nSELECT * FROM missing_table;\n```\n\nThe end.\n"));
  });

  await t.test("shows a failing statement as an error", async () => {
    await clickInBlock(app, `${failing} .code-block__run`);
    const shown = await waitForValue(
      app,
      "the error",
      `const read = () => { ${readOutput} };
       const output = read();
       return output !== null && output.name === "Error" ? output : null;`,
      [`${failing} .code-output`],
      60000,
    );
    assert.deepEqual(shown, {
      name: "Error",
      text: ["no such table: missing_table"],
      header: null,
      rows: null,
    });
    const buttons = await app.execute(
      `return [...document.querySelectorAll(arguments[0])].map((b) => b.textContent);`,
      `${failing} .code-output .code-block__button`,
    );
    assert.deepEqual(buttons, ["Copy output", "Clear output"]);
  });
});
