// Opening a Vault in the real window: a plain folder chosen in the system's folder picker is
// offered as a Vault and adopted on request, its name shows, and the Studio opens it again by
// itself when the program next starts.
import assert from "node:assert/strict";
import { existsSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { testLimit } from "./lib/harness.mjs";
import {
  chooseFolderInPicker,
  click,
  persistentFolder,
  storedPreferences,
  waitForSelector,
} from "./lib/studio.mjs";

const vaultName = (app) =>
  app.execute(
    `return document.querySelector("#vault-chooser .vault-chooser__name")?.dataset.vaultName ?? null;`,
  );

test("opening a plain folder as a Vault", testLimit, async (t) => {
  const place = persistentFolder(t);
  let app = await place.start();
  const folder = app.vaultFolder("Field Notes");
  const note = "# Ferns\n\nThey unroll in spring.\n";
  writeFileSync(join(folder, "ferns.md"), note);

  await t.test(
    "a plain folder chosen in the picker is offered as a Vault, not changed",
    async () => {
      await click(app, '#studio-rail button[data-destination="library"]');
      await chooseFolderInPicker(app, folder, () =>
        click(app, ".library-page .page__header button", "Open a Vault"),
      );
      await waitForSelector(
        app,
        "#vault-failure #vault-failure-title",
        "Use this folder as a Vault",
      );
      assert.equal(existsSync(join(folder, ".tavo")), false);
      assert.deepEqual(readdirSync(folder), ["ferns.md"]);
      assert.equal(await vaultName(app), "");
    },
  );

  await t.test("“Open it as a TAVO Vault” adopts it and shows its name and files", async () => {
    await click(app, "#vault-failure button", "Open it as a TAVO Vault");
    await waitForSelector(
      app,
      '#vault-chooser .vault-chooser__name[data-vault-name="Field Notes"]',
    );
    // The Vault's own record names the identity the Studio now remembers it by.
    const record = readFileSync(join(folder, ".tavo", "vault.json"), "utf8");
    const known = (await storedPreferences(app))?.vaultRegistry?.vaults?.[0];
    assert.equal(known?.name, "Field Notes");
    assert.ok(record.includes(known.vaultId), record);
    await waitForSelector(app, '#explorer [role="treeitem"][data-path="ferns.md"]');
    assert.equal(readFileSync(join(folder, "ferns.md"), "utf8"), note);
    assert.equal(await app.execute(`return document.getElementById("vault-failure");`), null);
  });

  await t.test("opens again by itself when the program next starts", async () => {
    await app.stop();
    app = await place.start();
    await waitForSelector(
      app,
      '#vault-chooser .vault-chooser__name[data-vault-name="Field Notes"]',
    );
    await waitForSelector(app, '#explorer [role="treeitem"][data-path="ferns.md"]');
  });
});
