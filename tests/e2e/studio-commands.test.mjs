// Editor commands in the real window: the slash menu opens where it should and its choice
// replaces the slash, the shortcuts write their Markdown, a disabled command's shortcut changes
// nothing, and Alt+A opens the Advanced Toolbar. Every result is checked in the file on disk.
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
  waitForGone,
  waitForSelector,
  waitForValue,
} from "./lib/studio.mjs";

const documentPath = "notes/commands.md";
const original = `---\ntavo_id: doc_${randomUUID()}\n---\n\nThe first line.\n`;

// WebDriver's code points: modifiers stay down until pressed again.
const shift = "\uE008";
const alt = "\uE00A";
const left = "\uE012";
const up = "\uE013";
const { control, enter, end, escape } = keys;

const tabSelector = (vaultId) => `section.document-tab[data-locator="${vaultId}:${documentPath}"]`;
const slashMenu = ".cm-tooltip .slash-menu";

async function openDocument(app, vaultId) {
  await waitForSelector(app, `#explorer [role="treeitem"][data-path="notes"]`);
  if (
    (await find(app, `#explorer [role="treeitem"][data-path="notes"][aria-expanded="false"]`)) !==
    undefined
  ) {
    await click(app, `#explorer [role="treeitem"][data-path="notes"] .explorer-row__name`);
  }
  await click(app, `#explorer [role="treeitem"][data-path="${documentPath}"] .explorer-row__name`);
  await waitForSelector(app, `${tabSelector(vaultId)}[data-phase="ready"] .cm-content`);
}

/** The text on disk once it holds `part` (the autosave writes it shortly after typing stops). */
function onDisk(file, part) {
  return waitFor(`${JSON.stringify(part)} on disk`, () => {
    const text = readFileSync(file, "utf8");
    return text.includes(part) ? text : undefined;
  });
}

test("editor commands", testLimit, async (t) => {
  const place = persistentFolder(t);
  const app = await place.start();
  const root = app.vaultFolder("Commands");
  mkdirSync(join(root, "notes"));
  const file = join(root, documentPath);
  writeFileSync(file, original);
  const vaultId = await openNewVault(app, root);
  await openDocument(app, vaultId);
  const content = `${tabSelector(vaultId)} .cm-content`;
  const type = (text) => typeInto(app, content, text);
  const editorShows = (text) =>
    waitForValue(
      app,
      `the editor to show ${JSON.stringify(text)}`,
      `return document.querySelector(arguments[0])?.textContent.includes(arguments[1]);`,
      [content, text],
    );

  await t.test("a slash after a letter opens no menu; after a blank it does", async () => {
    await type(`${control}${end}${control}${enter}and/`);
    // The menu would have been placed in the same editor update that drew the slash.
    await editorShows("and/");
    assert.equal(await find(app, ".cm-tooltip.typed-menu-tooltip"), undefined);
    await type(" /");
    await waitForSelector(app, slashMenu);
    await type(escape);
    await waitForGone(app, slashMenu);
  });

  await t.test("choosing Heading 2 writes the heading and leaves no slash", async () => {
    await type(`${enter}/head`);
    await waitForSelector(app, `${slashMenu} [data-command-id="text.heading.2"]`);
    await click(app, `${slashMenu} [data-command-id="text.heading.2"]`);
    await waitForGone(app, slashMenu);
    await type("Chapter");
    const text = await onDisk(file, "Chapter");
    assert.ok(text.includes("\n## Chapter\n") || text.endsWith("\n## Chapter"), text);
    assert.ok(!text.includes("/head"), text);
  });

  await t.test("Mod-b puts ** around the selection", async () => {
    await type(`${enter}bold me`);
    await type(`${shift}${left}${left}${shift}`);
    await type(`${control}b${control}`);
    const text = await onDisk(file, "bold **me**");
    assert.ok(text.includes("\nbold **me**"), text);
  });

  await t.test("Mod-Alt-2 makes a level 2 heading", async () => {
    await type(`${end}${enter}Section`);
    await type(`${control}${alt}2${alt}${control}`);
    const text = await onDisk(file, "## Section");
    assert.ok(text.includes("\n## Section"), text);
  });

  await t.test("Mod-Alt-2 inside a fenced block is taken and changes nothing", async () => {
    // Source view shows the fence as text, so the caret can stand inside it.
    await type(`${control}${alt}s${alt}${control}`);
    await type(`${end}${enter}${enter}\`\`\`${enter}code line${enter}\`\`\``);
    await type(`${up}${control}${alt}2${alt}${control}${end} kept`);
    const text = await onDisk(file, "code line kept");
    assert.ok(text.includes("\n```\ncode line kept\n```"), text);
    assert.ok(!text.includes("## code line"), text);
  });

  await t.test("Alt+A opens the Advanced Toolbar while the slash menu is open", async () => {
    await type(`${control}${end}${control}${enter}${enter}/`);
    await waitForSelector(app, slashMenu);
    await type(`${alt}a${alt}`);
    await waitForGone(app, slashMenu);
    await waitForSelector(
      app,
      `#contextual-panel .advanced-toolbar [data-command-id="tavo.canvas"][data-status="missing-capability"]`,
      "Canvas overview is not connected yet",
    );
    await waitForSelector(
      app,
      `#contextual-panel [role="radio"][aria-checked="true"]`,
      "Advanced Toolbar",
    );
  });
});
