// Finding text and following the outline in the real window: Mod-f opens the find dialog, an
// absent text is reported, a present one becomes the editor's selection, and the Context tab
// lists the open document's headings and jumps to one.
import assert from "node:assert/strict";
import { randomUUID } from "node:crypto";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { testLimit, waitFor } from "./lib/harness.mjs";
import {
  click,
  find,
  keys,
  openNewVault,
  persistentFolder,
  pressKey,
  typeInto,
  waitForGone,
  waitForSelector,
  waitForValue,
} from "./lib/studio.mjs";

const documentPath = "atlas.md";
const text = [
  "---",
  `tavo_id: doc_${randomUUID()}`,
  "---",
  "",
  "# Atlas",
  "",
  "The harbour lies to the North of the town.",
  "",
  "## Harbour",
  "",
  "```",
  "# not a heading",
  "```",
  "",
  "### Lighthouse ###",
  "",
  "The keeper walks north at dusk.",
  "",
].join("\n");

const tab = (vaultId) => `section.document-tab[data-locator="${vaultId}:${documentPath}"]`;
const dialog = `[role="dialog"][aria-label="Find in document"]`;
const field = `${dialog} input[aria-label="Text to find"]`;

/** Presses a key with Ctrl held, as a writer's keyboard does. */
async function pressWithControl(app, key) {
  await app.session.command("POST", "/actions", {
    actions: [
      {
        type: "key",
        id: "keyboard",
        actions: [
          { type: "keyDown", value: keys.control },
          { type: "keyDown", value: key },
          { type: "keyUp", value: key },
          { type: "keyUp", value: keys.control },
        ],
      },
    ],
  });
  await app.session.command("DELETE", "/actions");
}

/** Types a new search into the dialog's field and asks for the next match. */
async function search(app, query) {
  const element = await waitForSelector(app, field);
  const id = Object.values(element)[0];
  await app.session.command("POST", `/element/${id}/clear`, {});
  await typeInto(app, field, `${query}${keys.enter}`);
}

/** The editor's selected text as the page reports it, while the editor has the focus. */
function editorSelection(app, vaultId) {
  return app.execute(
    `const content = document.querySelector(arguments[0]);
     const active = document.activeElement;
     return content !== null && content.contains(active) ? String(window.getSelection()) : null;`,
    `${tab(vaultId)} .cm-content`,
  );
}

test("find in document and the outline", testLimit, async (t) => {
  const place = persistentFolder(t);
  const app = await place.start();
  const root = app.vaultFolder("Atlas");
  writeFileSync(join(root, documentPath), text);
  const vaultId = await openNewVault(app, root);
  await click(app, `#explorer [role="treeitem"][data-path="${documentPath}"] .explorer-row__name`);
  await waitForSelector(app, `${tab(vaultId)}[data-phase="ready"] .cm-content`);

  await t.test("Mod-f reports an absent text and selects a present one", async () => {
    await click(app, `${tab(vaultId)} .cm-content`);
    await pressWithControl(app, "f");
    await waitForValue(
      app,
      "the find field to take the focus",
      `return document.activeElement === document.querySelector(arguments[0]);`,
      [field],
    );

    await search(app, "south");
    await waitForSelector(app, `${dialog} [role="status"]`, "No match");

    // Exact text: "north" in lower case is only in the last paragraph.
    await search(app, "north");
    await waitForSelector(app, `${dialog} [role="status"]`, "Match selected in document");
    await pressKey(app, keys.escape);
    await waitForGone(app, dialog);
    const selected = await waitFor(
      "the editor to have the focus",
      async () => (await editorSelection(app, vaultId)) ?? undefined,
    );
    assert.equal(selected, "north");
  });

  await t.test("the Context tab lists the headings and jumps to one", async () => {
    await click(app, "#left-tab-context");
    const outline = `#left-panel-body nav[aria-label="Outline"] button`;
    await waitForSelector(app, outline, "Lighthouse");
    const headings = await app.execute(
      `return [...document.querySelectorAll(arguments[0])].map((b) => b.textContent);`,
      outline,
    );
    assert.deepEqual(headings, ["Atlas", "Harbour", "Lighthouse"]);

    await click(app, outline, "Lighthouse");
    const line = await waitForValue(
      app,
      "the caret on the heading's line",
      `const selection = window.getSelection();
       const content = document.querySelector(arguments[0]);
       if (!selection || !content || !content.contains(selection.anchorNode)) return null;
       const node = selection.anchorNode;
       const element = node.nodeType === 1 ? node : node.parentElement;
       return element.closest(".cm-line")?.textContent ?? null;`,
      [`${tab(vaultId)} .cm-content`],
    );
    assert.match(line, /Lighthouse/);
    assert.equal(await find(app, dialog), undefined);
  });
});
