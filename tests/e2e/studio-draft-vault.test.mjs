// Writing before there is a Vault, in the real window: the untitled draft says it lives only in
// memory; creating a Vault through the system's folder picker then goes ahead without asking to
// close it, and the draft is stored in the new Vault as "Untitled.md" and saved there.
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { testLimit, waitFor } from "./lib/harness.mjs";
import {
  chooseFolderInPicker,
  click,
  find,
  persistentFolder,
  typeInto,
  waitForSelector,
} from "./lib/studio.mjs";

const draftTab = 'section.document-tab[data-phase="unstored"]';
const inMemoryNote = "This draft is only in memory.";
const typed = "Notes from the harbour at dawn.";

test("a draft typed with no Vault open reaches the Vault created for it", testLimit, async (t) => {
  const place = persistentFolder(t);
  const app = await place.start();
  const folder = app.vaultFolder("Harbour");

  await click(app, '#studio-rail button[data-destination="editor"]');
  await typeInto(app, `${draftTab} .cm-content`, typed);
  await waitForSelector(app, `${draftTab} .document-tab__notice`, inMemoryNote);

  await chooseFolderInPicker(app, folder, async () => {
    await click(app, "#vault-chooser");
    await click(app, "#vault-chooser-menu button", "Create new Vault…");
  });
  await waitForSelector(app, '#vault-chooser .vault-chooser__name[data-vault-name="Harbour"]');

  const file = join(folder, "Untitled.md");
  const stored = await waitFor(
    "the draft in Untitled.md",
    () => (existsSync(file) && readFileSync(file, "utf8").includes(typed) ? true : undefined),
    60000,
  );
  assert.equal(stored, true);
  // Stored with an identity of its own, the writer's text after it, and saved as usual.
  assert.match(readFileSync(file, "utf8"), /^---\ntavo_id: doc_[0-9a-f-]+\n---\n/);
  const tab = await waitForSelector(
    app,
    'section.document-tab[data-locator$=":Untitled.md"][data-save-state="clean"][data-protection="saved"]',
  );
  assert.notEqual(tab, undefined);
  assert.equal(await find(app, "#close-notice"), undefined);
  assert.equal(await find(app, `${draftTab}`), undefined);
});
