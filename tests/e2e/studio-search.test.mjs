// Finding things in the real window: Vault search finds a word three folders deep and opens the
// document with the word selected, follows an outside edit the watcher reports, and Quick open
// opens a document from part of its name. Everything is done from the keyboard.
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { testLimit } from "./lib/harness.mjs";
import {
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

const shift = "\uE008";
const searchDialog = `[role="dialog"][aria-label="Search the Vault"]`;
const quickOpenDialog = `[role="dialog"][aria-label="Quick open"]`;
const deepPath = "one/two/three/field notes.md";
const gardenPath = "plans/garden plan.md";

/** Holds the modifiers down while pressing `key`, then lets everything go. */
async function chord(app, modifiers, key) {
  const down = [...modifiers, key].map((value) => ({ type: "keyDown", value }));
  const up = [key, ...modifiers.reverse()].map((value) => ({ type: "keyUp", value }));
  await app.session.command("POST", "/actions", {
    actions: [{ type: "key", id: "keyboard", actions: [...down, ...up] }],
  });
  await app.session.command("DELETE", "/actions");
}

async function openSearch(app) {
  await chord(app, [keys.control, shift], "f");
  await waitForSelector(app, `${searchDialog} input[role="combobox"]`);
  await waitForValue(
    app,
    "the search field to take the focus",
    `return document.activeElement?.matches(arguments[0]);`,
    [`${searchDialog} input`],
  );
}

test("finding things in the Vault", testLimit, async (t) => {
  const place = persistentFolder(t);
  const app = await place.start();
  const root = app.vaultFolder("Search");
  mkdirSync(join(root, "one", "two", "three"), { recursive: true });
  mkdirSync(join(root, "plans"));
  const deepFile = join(root, ...deepPath.split("/"));
  writeFileSync(deepFile, "# Field notes\n\nAt dawn the osprey circled the Grüße bay.\n");
  writeFileSync(join(root, ...gardenPath.split("/")), "# Garden\n\nBeans and peas.\n");
  writeFileSync(join(root, "elsewhere.md"), "Nothing to see.\n");
  const vaultId = await openNewVault(app, root);
  const deepTab = `section.document-tab[data-locator="${vaultId}:${deepPath}"]`;

  await t.test("a word three folders deep is found and opened with the word selected", async () => {
    await openSearch(app);
    await typeInto(app, `${searchDialog} input`, "osprey");
    await waitForSelector(app, `${searchDialog} .search-hit mark`, "osprey");
    const group = await find(app, `${searchDialog} [role="group"][aria-label="Field notes"]`);
    assert.ok(group, "the hit is grouped under its document's title");
    await pressKey(app, keys.enter);
    await waitForGone(app, searchDialog);
    await waitForSelector(app, `${deepTab}[data-phase="ready"] .cm-content`);
    await waitForValue(
      app,
      "the word to be selected",
      `return document.getSelection()?.toString() === "osprey";`,
    );
  });

  await t.test(
    "an outside edit is followed: the new word is found, the old one is not",
    async () => {
      writeFileSync(deepFile, "# Field notes\n\nAt noon a heron stood in the shallows.\n");
      await openSearch(app);
      await typeInto(app, `${searchDialog} input`, "heron");
      await waitForSelector(app, `${searchDialog} .search-hit mark`, "heron");
      await typeInto(app, `${searchDialog} input`, `${keys.control}a${keys.control}osprey`);
      await waitForSelector(
        app,
        `${searchDialog} [role="status"]`,
        "Nothing in this Vault matches",
      );
      assert.equal(await find(app, `${searchDialog} .search-hit`), undefined);
      await pressKey(app, keys.escape);
      await waitForGone(app, searchDialog);
    },
  );

  await t.test("Quick open opens a document from part of its name", async () => {
    await chord(app, [keys.control], "p");
    await waitForSelector(app, `${quickOpenDialog} input`);
    await typeInto(app, `${quickOpenDialog} input`, "gardpl");
    await waitForSelector(
      app,
      `${quickOpenDialog} [role="option"][aria-selected="true"]`,
      "garden plan.md",
    );
    await pressKey(app, keys.enter);
    await waitForGone(app, quickOpenDialog);
    await waitForSelector(
      app,
      `section.document-tab[data-locator="${vaultId}:${gardenPath}"][data-phase="ready"] .cm-content`,
      "Beans and peas.",
    );
  });
});
