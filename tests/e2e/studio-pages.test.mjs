// The pages a writer starts from: Home offers the document last written in after the program
// starts again, and the Library exports the Vault's files as plain files to a folder chosen in
// the system's folder picker.
import assert from "node:assert/strict";
import { randomUUID } from "node:crypto";
import { mkdirSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { testLimit, waitFor } from "./lib/harness.mjs";
import {
  chooseFolderInPicker,
  click,
  find,
  keys,
  openNewVault,
  persistentFolder,
  typeInto,
  waitForSelector,
} from "./lib/studio.mjs";

const documentPath = "letters/first.md";
const original = `---\ntavo_id: doc_${randomUUID()}\ntitle: First letter\n---\n\nDear Ada,\n`;
const tabSelector = (vaultId) => `section.document-tab[data-locator="${vaultId}:${documentPath}"]`;

/** A Vault folder holding one document (and a note beside it), opened in the Studio. */
async function vaultWithDocument(app, name) {
  const root = app.vaultFolder(name);
  mkdirSync(join(root, "letters"));
  writeFileSync(join(root, documentPath), original);
  writeFileSync(join(root, "ideas.md"), "# Ideas\n\nA letter a week.\n");
  const vaultId = await openNewVault(app, root);
  return { root, vaultId };
}

test("Home offers the last document again after a restart", testLimit, async (t) => {
  const place = persistentFolder(t);
  let app = await place.start();
  const { root, vaultId } = await vaultWithDocument(app, "Letters");
  await waitForSelector(app, `#explorer [role="treeitem"][data-path="letters"]`);
  if (
    (await find(app, `#explorer [role="treeitem"][data-path="letters"][aria-expanded="false"]`)) !==
    undefined
  ) {
    await click(app, `#explorer [role="treeitem"][data-path="letters"] .explorer-row__name`);
  }
  await click(app, `#explorer [role="treeitem"][data-path="${documentPath}"] .explorer-row__name`);
  await waitForSelector(app, `${tabSelector(vaultId)}[data-phase="ready"] .cm-content`);
  await typeInto(
    app,
    `${tabSelector(vaultId)} .cm-content`,
    `${keys.control}${keys.end}${keys.control}The garden is full of bees.`,
  );
  await waitFor("the typed text on disk", () =>
    readFileSync(join(root, documentPath), "utf8").includes("full of bees") ? true : undefined,
  );
  await waitForSelector(app, `${tabSelector(vaultId)}[data-save-state="clean"]`);

  await app.stop();
  app = await place.start();
  await waitForSelector(app, `#vault-chooser .vault-chooser__name[data-vault-name="Letters"]`);
  await click(app, '#studio-rail button[data-destination="home"]');
  await waitForSelector(app, `.home-page .home-resume__card[data-path="${documentPath}"]`);
  await click(
    app,
    `.home-page .home-resume__card[data-path="${documentPath}"] [data-action="resume"]`,
  );
  await waitForSelector(app, `${tabSelector(vaultId)}[data-phase="ready"] .cm-content`);
  await waitForSelector(app, `${tabSelector(vaultId)} .cm-content`, "The garden is full of bees.");
});

/** Every file below `folder`, as paths relative to it. */
const filesBelow = (folder) =>
  readdirSync(folder, { recursive: true, withFileTypes: true })
    .filter((entry) => entry.isFile())
    .map((entry) => join(entry.parentPath ?? entry.path, entry.name).slice(folder.length + 1));

test("the Library exports plain files to a chosen folder", testLimit, async (t) => {
  const place = persistentFolder(t);
  const app = await place.start();
  const { root } = await vaultWithDocument(app, "Exported");
  const destination = join(place.folder, "export-here");
  mkdirSync(destination);

  await click(app, '#studio-rail button[data-destination="library"]');
  await waitForSelector(app, ".library-page");
  await chooseFolderInPicker(app, destination, () =>
    click(app, ".library-page button", "Export plain files"),
  );
  await waitForSelector(app, '.library-page [data-notice="export"][data-export-status="done"]');

  const exported = filesBelow(destination);
  for (const [name, bytes] of [
    [documentPath, readFileSync(join(root, documentPath), "utf8")],
    ["ideas.md", readFileSync(join(root, "ideas.md"), "utf8")],
  ]) {
    const found = exported.find((path) => path === name || path.endsWith(`/${name}`));
    assert.ok(found, `${name} not among ${exported.join(", ")}`);
    // The writing itself arrives whole (whatever becomes of the front matter).
    const body = bytes.split("---\n").pop();
    assert.ok(readFileSync(join(destination, found), "utf8").includes(body), found);
  }
  // Plain files only: none of the Vault's own records travel with them.
  assert.equal(
    exported.some((path) => path.split("/").includes(".tavo")),
    false,
    exported.join(", "),
  );
});
