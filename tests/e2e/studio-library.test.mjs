// The Library page and the explorer against a real Vault folder: new documents and folders are
// created on disk, renamed inline where they are listed, and moved to the system's Trash only
// after the writer confirms.
import assert from "node:assert/strict";
import { existsSync, readdirSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { testLimit, waitFor } from "./lib/harness.mjs";
import {
  click,
  keys,
  openNewVault,
  persistentFolder,
  typeInto,
  waitForGone,
  waitForSelector,
} from "./lib/studio.mjs";

const actions = '[role="group"][aria-label="Library actions"]';
const row = (path) => `#explorer [role="treeitem"][data-path="${path}"]`;

/** Waits until the Vault folder's visible entries are exactly `names`. */
function vaultEntries(root, names) {
  return waitFor(`the Vault to hold ${names.join(", ")}`, () => {
    const now = readdirSync(root)
      .filter((name) => name !== ".tavo")
      .sort();
    return JSON.stringify(now) === JSON.stringify([...names].sort()) ? now : undefined;
  });
}

/** Replaces the name in the explorer's inline rename field and confirms it with Enter. */
async function renameInline(app, path, name) {
  await waitForSelector(app, `${row(path)} input.explorer-row__input`);
  await typeInto(
    app,
    `${row(path)} input.explorer-row__input`,
    `${keys.control}a${keys.control}${name}${keys.enter}`,
  );
  await waitForGone(app, `${row(path)}`);
}

/** Brings the Library page forward (a new document opens in its own editor tab). */
async function showLibrary(app) {
  await click(app, '#studio-rail button[data-destination="library"]');
  await waitForSelector(app, `.library-page ${actions} button:not([disabled])`, "New document");
}

test("the Library's entries", testLimit, async (t) => {
  const place = persistentFolder(t);
  const app = await place.start();
  const root = app.vaultFolder("Harbour");
  await openNewVault(app, root);
  await showLibrary(app);

  await t.test("a new document is created, then renamed inline in the explorer", async () => {
    await click(app, `${actions} button`, "New document");
    await vaultEntries(root, ["Untitled.md"]);
    await renameInline(app, "Untitled.md", "Tide tables");
    await waitForSelector(app, row("Tide tables.md"));
    await vaultEntries(root, ["Tide tables.md"]);
  });

  await t.test("a new folder is created, then renamed inline in the explorer", async () => {
    await showLibrary(app);
    await click(app, `${actions} button`, "New folder");
    await vaultEntries(root, ["Tide tables.md", "Untitled"]);
    assert.ok(statSync(join(root, "Untitled")).isDirectory());
    await renameInline(app, "Untitled", "Charts");
    await waitForSelector(app, row("Charts"));
    await vaultEntries(root, ["Charts", "Tide tables.md"]);
    assert.ok(statSync(join(root, "Charts")).isDirectory());
  });

  await t.test("Keep leaves an entry where it is", async () => {
    await showLibrary(app);
    await click(app, '[aria-label="Actions for Tide tables.md"] button[data-action="trash"]');
    await waitForSelector(app, '[role="alertdialog"]', "Move Tide tables.md to the Trash?");
    await click(app, '[role="alertdialog"] button', "Keep");
    await waitForGone(app, '[role="alertdialog"]');
    assert.ok(existsSync(join(root, "Tide tables.md")));
  });

  const trashed = [
    ["a document", "Tide tables.md", "Move Tide tables.md to the Trash?", ["Charts"]],
    ["a folder", "Charts", "Move Charts and everything in it to the Trash?", []],
  ];
  for (const [what, name, question, left] of trashed) {
    await t.test(`${what} goes to the system's Trash after confirmation`, async () => {
      await click(app, `[aria-label="Actions for ${name}"] button[data-action="trash"]`);
      await waitForSelector(app, '[role="alertdialog"]', question);
      await click(app, '[role="alertdialog"] button', "Move to Trash");
      await vaultEntries(root, left);
      await waitForGone(app, row(name));
      // The freedesktop Trash of the data home holds it, with a record of where it came from.
      const trash = join(place.dataHome, "Trash");
      assert.ok(existsSync(join(trash, "files", name)), `${name} is not in ${trash}/files`);
      const info = readFileSync(join(trash, "info", `${name}.trashinfo`), "utf8");
      assert.match(info, new RegExp(`^Path=${encodeURI(join(root, name))}$`, "m"));
    });
  }
});
