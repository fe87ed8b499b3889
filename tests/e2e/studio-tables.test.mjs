// Tables in the real window: a cell edited in the widget reaches the file as the aligned table,
// a column added from the toolbar too, and sorting a column changes only what the widget shows.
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
  typeInto,
  waitForSelector,
  waitForValue,
} from "./lib/studio.mjs";

const path = "notes/reading.md";
const head = `---\ntavo_id: doc_${randomUUID()}\n---\n\n# Reading list\n\n`;
const tail = "\n\nThe end of the list.\n";
const table = "| Title | Pages |\n|---|--:|\n| Item 10 | 300 |\n| Item 2 | 95 |";
const original = `${head}${table}${tail}`;

const tabSelector = (vaultId) => `section.document-tab[data-locator="${vaultId}:${path}"]`;

async function openDocument(app, vaultId) {
  const folder = `#explorer [role="treeitem"][data-path="notes"]`;
  await waitForSelector(app, folder);
  if ((await find(app, `${folder}[aria-expanded="false"]`)) !== undefined) {
    await click(app, `${folder} .explorer-row__name`);
  }
  await click(app, `#explorer [role="treeitem"][data-path="${path}"] .explorer-row__name`);
  const tab = tabSelector(vaultId);
  await waitForSelector(app, `${tab}[data-phase="ready"] .block-frame[data-kind="table"] table`);
  return tab;
}

function onDisk(file, expected, what) {
  return waitFor(what, () => (readFileSync(file, "utf8") === expected ? true : undefined)).catch(
    (error) => {
      console.log(JSON.stringify({ disk: readFileSync(file, "utf8"), expected }));
      throw error;
    },
  );
}

function shownRows(app, tab) {
  return app.execute(
    `return [...document.querySelectorAll(arguments[0])].map((tr) =>
       [...tr.querySelectorAll("td[data-column]")].map((td) => td.textContent).join(","));`,
    `${tab} .table-block tbody tr`,
  );
}

function saveState(app, tab) {
  return app.execute(
    `return document.querySelector(arguments[0])?.dataset.saveState ?? null;`,
    tab,
  );
}

test("tables in the writing surface", testLimit, async (t) => {
  const place = persistentFolder(t);
  const app = await place.start();
  const root = app.vaultFolder("Tables");
  mkdirSync(join(root, "notes"));
  const file = join(root, path);
  writeFileSync(file, original);
  const vaultId = await openNewVault(app, root);
  const tab = await openDocument(app, vaultId);
  const widget = `${tab} .block-frame[data-kind="table"] .table-block`;
  let expected = original;

  await t.test("an edited cell reaches the file as the aligned table", async () => {
    await click(app, `${widget} td[data-row="0"][data-column="0"]`);
    await typeInto(
      app,
      `${widget} td[data-row="0"][data-column="0"] input`,
      `${keys.control}a${keys.control}Item 10 | revised${keys.enter}`,
    );
    expected = `${head}${[
      "| Title              | Pages |",
      "| ------------------ | ----: |",
      "| Item 10 \\| revised |   300 |",
      "| Item 2             |    95 |",
    ].join("\n")}${tail}`;
    await onDisk(file, expected, "the aligned table with the edited cell on disk");
    await waitForSelector(app, `${widget} td[data-row="0"][data-column="0"]`, "Item 10 | revised");
  });

  await t.test("a column added from the toolbar reaches the file", async () => {
    await click(app, `${widget} button[aria-label="Add column"]`);
    expected = `${head}${[
      "| Title              | Pages | Column 3 |",
      "| ------------------ | ----: | -------- |",
      "| Item 10 \\| revised |   300 |          |",
      "| Item 2             |    95 |          |",
    ].join("\n")}${tail}`;
    await onDisk(file, expected, "the table with its new column on disk");
    await waitForSelector(app, `${widget} th .table-block__name`, "Column 3");
  });

  await t.test("sorting a column changes the view and leaves the file alone", async () => {
    await waitFor("the document to be saved", async () =>
      (await saveState(app, tab)) === "clean" ? true : undefined,
    );
    await click(app, `${widget} th[data-column="0"] button[aria-haspopup="menu"]`);
    await click(app, `${widget} th[data-column="0"] [role="menuitem"]`, "Sort ascending");
    await waitForValue(
      app,
      "the rows in natural order",
      `const rows = [...document.querySelectorAll(arguments[0])].map((td) => td.textContent);
       return rows[0] === "Item 2" && rows[1] === "Item 10 | revised";`,
      [`${widget} tbody td[data-column="0"]`],
    );
    assert.deepEqual(await shownRows(app, tab), ["Item 2,95,", "Item 10 | revised,300,"]);
    assert.equal(await saveState(app, tab), "clean");
    assert.equal(readFileSync(file, "utf8"), expected);
    await click(app, `${widget} button[aria-label="Restore source order"]`);
    await waitForValue(
      app,
      "the rows in source order",
      `return document.querySelector(arguments[0])?.textContent === "Item 10 | revised";`,
      [`${widget} tbody tr:first-child td[data-column="0"]`],
    );
    assert.equal(await saveState(app, tab), "clean");
    assert.equal(readFileSync(file, "utf8"), expected);
  });
});
