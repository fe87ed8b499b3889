// The writing surface in the real window: recognised blocks are drawn instead of their source,
// the reading view takes no typing, a very long document pauses page breaks, and what reaches
// the disk after typing in each view that edits is exactly the text that was typed.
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

/** WebDriver's Alt key; a modifier key in typed text is pressed by its first use, released by its next. */
const alt = "\uE00A";

const identity = `doc_${randomUUID()}`;
const callout = "> [!tip] Mind the gap\n> Trains leave on time.";
const table =
  '<!--tavo:table {"title":"Stations"}-->\n| Station | Platform |\n|:--|--:|\n| North | 4 |';
const original = [
  "---",
  `tavo_id: ${identity}`,
  "---",
  "",
  "# Timetable",
  "",
  callout,
  "",
  table,
  "",
  "The last line of the notes.",
  "",
].join("\n");
const longLines = Array.from({ length: 12000 }, (_, i) => `Line ${i + 1} of a very long draft.`);

/** A Vault with the timetable and a 12,000-line document, opened in the Studio. */
async function vaultWithDocuments(app) {
  const root = app.vaultFolder("Surface");
  mkdirSync(join(root, "notes"));
  writeFileSync(join(root, "notes", "timetable.md"), original);
  writeFileSync(join(root, "notes", "long.md"), `${longLines.join("\n")}\n`);
  const vaultId = await openNewVault(app, root);
  return { root, vaultId };
}

const tabSelector = (vaultId, path) => `section.document-tab[data-locator="${vaultId}:${path}"]`;

/** Opens a document from the explorer and waits until its editor shows. */
async function openDocument(app, vaultId, path) {
  const folder = `#explorer [role="treeitem"][data-path="notes"]`;
  await waitForSelector(app, folder);
  if ((await find(app, `${folder}[aria-expanded="false"]`)) !== undefined) {
    await click(app, `${folder} .explorer-row__name`);
  }
  await click(app, `#explorer [role="treeitem"][data-path="${path}"] .explorer-row__name`);
  const tab = tabSelector(vaultId, path);
  await waitForSelector(app, `${tab}[data-phase="ready"] .cm-content`);
  return tab;
}

/** Switches the view with its key while the editor has the focus, and waits for it. */
async function switchView(app, tab, key, mode) {
  await typeInto(app, `${tab} .cm-content`, `${keys.control}${alt}${key}${alt}${keys.control}`);
  await waitForSelector(app, `${tab} .cm-editor.surface--${mode}`);
}

function tabState(app, tab) {
  return app.execute(
    `const tab = document.querySelector(arguments[0]);
     return tab && { state: tab.dataset.saveState, protection: tab.dataset.protection };`,
    tab,
  );
}

function editorText(app, tab) {
  return app.execute(
    `return document.querySelector(arguments[0])?.textContent ?? null;`,
    `${tab} .cm-content`,
  );
}

test("the writing surface", testLimit, async (t) => {
  const place = persistentFolder(t);
  const app = await place.start();
  const { root, vaultId } = await vaultWithDocuments(app);
  const file = join(root, "notes", "timetable.md");
  const tab = await openDocument(app, vaultId, "notes/timetable.md");

  await t.test("draws the callout and the table instead of their source", async () => {
    await waitForSelector(app, `${tab} .block-frame[data-kind="callout"] .callout-block__title`, "Mind the gap");
    await waitForSelector(app, `${tab} .block-frame[data-kind="table"] table th`, "Station").catch(
      async (error) => {
        // What stood there instead, for whoever reads the failure.
        const shown = await app.execute(
          `const frame = document.querySelector(arguments[0]);
           const editor = document.querySelector(arguments[1]);
           return frame ? frame.outerHTML.slice(0, 3000) : "no table frame; editor: " + (editor?.textContent ?? "none").slice(0, 1500);`,
          `${tab} .block-frame[data-kind="table"]`,
          `${tab} .cm-content`,
        );
        throw new Error(`${error.message}\n${shown}`);
      },
    );
    const cells = await app.execute(
      `return [...document.querySelectorAll(arguments[0])].map((cell) => cell.textContent);`,
      `${tab} .block-frame[data-kind="table"] table td`,
    );
    assert.deepEqual(cells, ["North", "4"]);
    const text = await editorText(app, tab);
    assert.ok(!text.includes("[!tip]"), "the callout's marker is on screen");
    assert.ok(!text.includes("|:--|--:|"), "the table's delimiter row is on screen");
    assert.ok(!text.includes("<!--tavo:table"), "the table's metadata line is on screen");
    assert.ok(text.includes("The last line of the notes."));
  });

  await t.test("takes no typing in the reading view", async () => {
    await switchView(app, tab, "r", "reading");
    const before = await editorText(app, tab);
    await typeInto(app, `${tab} .cm-content`, `${keys.control}${keys.end}${keys.control}Not here.`);
    // Keys are handled in order: once the view has changed back, the typing was handled too.
    await switchView(app, tab, "c", "continuous");
    assert.equal((await editorText(app, tab)).includes("Not here."), false);
    assert.ok(before.length > 0);
    assert.deepEqual(await tabState(app, tab), { state: "clean", protection: "saved" });
    assert.equal(readFileSync(file, "utf8"), original);
  });

  await t.test("saves exactly what was typed in each view that edits", async () => {
    let expected = original;
    for (const [key, mode, typed] of [
      ["c", "continuous", "Typed while continuous."],
      ["p", "page", " Then on the page."],
      ["s", "source", " And in the source."],
    ]) {
      await switchView(app, tab, key, mode);
      await typeInto(app, `${tab} .cm-content`, `${keys.control}${keys.end}${keys.control}${typed}`);
      expected += typed;
      await waitFor(`the text typed in the ${mode} view on disk`, () =>
        readFileSync(file, "utf8") === expected ? true : undefined,
      ).catch((error) => {
        console.log(JSON.stringify({ disk: readFileSync(file, "utf8"), expected }));
        return app.execute(
          `const c = document.querySelector(arguments[0]);
           return { editable: c.getAttribute("contenteditable"), cls: c.parentElement.parentElement.className, text: c.textContent, active: document.activeElement?.className, tab: document.querySelector(arguments[1]).dataset.saveState };`,
          `${tab} .cm-content`, tab,
        ).then((info) => { console.log(JSON.stringify(info)); throw error; });
        throw error;
      });
    }
    await waitFor("the document to be saved", async () => {
      const now = await tabState(app, tab);
      return now?.state === "clean" && now?.protection === "saved" ? now : undefined;
    });
    assert.equal(readFileSync(file, "utf8"), expected);
  });

  await t.test("pauses page breaks for a 12,000-line document", async () => {
    const longTab = await openDocument(app, vaultId, "notes/long.md");
    await switchView(app, longTab, "p", "page");
    await waitForSelector(
      app,
      `${longTab} .surface-status`,
      "Page breaks are paused for this long document. Your writing remains editable.",
    );
    await waitForValue(
      app,
      "no page breaks drawn",
      `return document.querySelector(arguments[0]) === null;`,
      [`${longTab} .page-break`],
    );
  });
});
