// Display math in the real window: a "$$" block is drawn by the math engine with MathML beside
// its HTML and the engine's fonts served from the program's assets, all under the page policy;
// the plot draws; the equation field loads, inserts from its palette and writes the block back;
// accepting Wisp's suggestion rewrites the JSON block on disk.
import assert from "node:assert/strict";
import { randomUUID } from "node:crypto";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { testLimit, waitFor } from "./lib/harness.mjs";
import {
  click,
  find,
  keys,
  openNewVault,
  persistentFolder,
  pressChord,
  waitForSelector,
  waitForValue,
} from "./lib/studio.mjs";

const identity = `doc_${randomUUID()}`;
const suggestion = JSON.stringify({
  latex: "F = ma",
  description: "Newton's second law",
  suggestion: { latex: "\\vec{F} = m\\vec{a}" },
});
const original = [
  "---",
  `tavo_id: ${identity}`,
  "---",
  "",
  "# Waves",
  "",
  "$$",
  "y = 3\\sin(2x)",
  "$$",
  "",
  "```tavo-math",
  suggestion,
  "```",
  "",
  "The end.",
  "",
].join("\n");

/** Scrolls an element to the middle of the editor, as a writer would before pressing it. */
function bringIntoView(app, css) {
  return app.execute(
    `document.querySelector(arguments[0])?.scrollIntoView({ block: "center" });`,
    css,
  );
}

/** Records every policy violation from now on, so the test can say none happened. */
function watchPolicy(app) {
  return app.execute(
    `window.__mathViolations = [];
     document.addEventListener("securitypolicyviolation", (event) =>
       window.__mathViolations.push(event.effectiveDirective + " " + event.blockedURI));`,
  );
}

test("display math", testLimit, async (t) => {
  const place = persistentFolder(t);
  const app = await place.start();
  const root = app.vaultFolder("Math");
  mkdirSync(join(root, "notes"));
  const file = join(root, "notes", "waves.md");
  writeFileSync(file, original);
  const vaultId = await openNewVault(app, root);
  await watchPolicy(app);

  const folder = `#explorer [role="treeitem"][data-path="notes"]`;
  await waitForSelector(app, folder);
  if ((await find(app, `${folder}[aria-expanded="false"]`)) !== undefined) {
    await click(app, `${folder} .explorer-row__name`);
  }
  await click(app, `#explorer [role="treeitem"][data-path="notes/waves.md"] .explorer-row__name`);
  const tab = `section.document-tab[data-locator="${vaultId}:notes/waves.md"]`;
  await waitForSelector(app, `${tab}[data-phase="ready"] .cm-content`);
  const blocks = `${tab} .block-frame[data-kind="math"]`;

  await t.test("draws a $$ block as HTML with MathML, in the engine's own fonts", async () => {
    await waitForSelector(app, `${blocks} .math-block__equation .katex-display .katex-html`);
    const mathml = await app.execute(
      `const math = document.querySelector(arguments[0]);
       return math && { ns: math.namespaceURI, tex: math.querySelector("annotation")?.textContent };`,
      `${blocks} .math-block__equation math`,
    );
    assert.deepEqual(mathml, { ns: "http://www.w3.org/1998/Math/MathML", tex: "y = 3\\sin(2x)" });
    // Fonts load only once laid out: force a layout, then wait for the page's fonts.
    const fonts = await app.evaluate(
      `document.body.getBoundingClientRect();
       await document.fonts.ready;
       return [...document.fonts].filter((f) => f.family.replaceAll('"', "") === "KaTeX_Main")
         .map((f) => f.status);`,
    );
    assert.ok(fonts.ok, fonts.error);
    assert.ok(fonts.value.includes("loaded"), `KaTeX_Main faces: ${fonts.value}`);
  });

  await t.test("plots a supported equation", async () => {
    await click(app, `${blocks} button[aria-label="Plot"]:not([disabled])`);
    await waitForSelector(app, `${blocks} .math-plot .math-plot__title`, "Linked Chart");
    const points = await app.execute(
      `return document.querySelector(arguments[0])?.getAttribute("d").match(/[ML]/g).length;`,
      `${blocks} .math-plot__line`,
    );
    assert.equal(points, 161);
  });

  await t.test("edits in the equation field and writes the block back", async () => {
    await click(app, `${blocks} button[aria-label="Edit equation"]`);
    await waitForSelector(app, `${blocks} math-field`);
    await app.execute(
      `document.querySelector(arguments[0]).value = "y = x";`,
      `${blocks} math-field`,
    );
    await click(app, `${blocks} .math-block__palette button[aria-label="Root"]`);
    const value = await waitForValue(
      app,
      "the palette's root in the field",
      `const v = document.querySelector(arguments[0])?.value ?? ""; return v.includes("\\\\sqrt") && v;`,
      [`${blocks} math-field`],
    );
    await click(app, `${blocks} button[aria-label="Done"]`);
    await waitFor("the edited equation on disk", () =>
      readFileSync(file, "utf8").includes(`$$\n${value}\n$$`) ? true : undefined,
    );
  });

  await t.test("hands undo in the equation field to the document", async () => {
    await click(app, `${blocks} button[aria-label="Edit equation"]`);
    // Opening the editor puts the caret in the field; the keys go wherever the focus is.
    await waitForValue(
      app,
      "the focus in the equation field",
      `return document.activeElement?.matches(arguments[0]);`,
      [`${blocks} math-field`],
    );
    await pressChord(app, [keys.control], "z");
    await waitFor("the equation before the edit on disk", () =>
      readFileSync(file, "utf8") === original ? true : undefined,
    );
    await waitForSelector(app, `${blocks} .math-block__equation annotation`, "y = 3\\sin(2x)");
  });

  await t.test("accepting Wisp's suggestion rewrites the JSON block", async () => {
    await waitForSelector(app, `${tab} .math-block__suggestion`, "Wisp suggests");
    await bringIntoView(app, `${tab} .math-block__suggestion`);
    await click(app, `${tab} .math-block__suggestion button[aria-label="Accept"]`);
    const expected = JSON.stringify(
      { latex: "\\vec{F} = m\\vec{a}", description: "Newton's second law" },
      null,
      2,
    );
    await waitFor("the accepted suggestion on disk", () =>
      readFileSync(file, "utf8").includes(`\`\`\`tavo-math\n${expected}\n\`\`\``)
        ? true
        : undefined,
    );
    await waitFor("the suggestion to go", async () =>
      (await find(app, `${tab} .math-block__suggestion`)) === undefined ? true : undefined,
    );
  });

  await t.test("breaks no rule of the page policy", async () => {
    assert.deepEqual(await app.execute(`return window.__mathViolations;`), []);
  });
});
