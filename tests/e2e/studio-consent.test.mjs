// Keeping the writer's text when something else disagrees with it: a file rewritten outside TAVO
// while the writer is typing is a conflict the writer settles, and closing the window asks first
// only when text would be lost.
import assert from "node:assert/strict";
import { randomUUID } from "node:crypto";
import { mkdirSync, readFileSync, renameSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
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
} from "./lib/studio.mjs";

const documentPath = "scenes/harbour.md";
const original = `---\ntavo_id: doc_${randomUUID()}\ntitle: Harbour\n---\n\nThe boats came in.\n`;
const tabSelector = (vaultId) => `section.document-tab[data-locator="${vaultId}:${documentPath}"]`;
const statusLine = (vaultId, kind) =>
  `${tabSelector(vaultId)} [role="status"][aria-label="Document save status"][data-kind="${kind}"]`;

/** A Vault holding one document, opened in the Studio and in an editor. */
async function openDocument(app, name) {
  const root = app.vaultFolder(name);
  mkdirSync(join(root, "scenes"));
  const file = join(root, documentPath);
  writeFileSync(file, original);
  const vaultId = await openNewVault(app, root);
  await waitForSelector(app, `#explorer [role="treeitem"][data-path="scenes"]`);
  if (
    (await find(app, `#explorer [role="treeitem"][data-path="scenes"][aria-expanded="false"]`)) !==
    undefined
  ) {
    await click(app, `#explorer [role="treeitem"][data-path="scenes"] .explorer-row__name`);
  }
  await click(app, `#explorer [role="treeitem"][data-path="${documentPath}"] .explorer-row__name`);
  await waitForSelector(app, `${tabSelector(vaultId)}[data-phase="ready"] .cm-content`);
  return { root, vaultId, file };
}

const typeAtEnd = (app, vaultId, text) =>
  typeInto(
    app,
    `${tabSelector(vaultId)} .cm-content`,
    `${keys.control}${keys.end}${keys.control}${text}`,
  );

const saveState = (app, vaultId) =>
  app.execute(
    `return document.querySelector(arguments[0])?.dataset.saveState ?? null;`,
    tabSelector(vaultId),
  );

test("a file rewritten outside TAVO while the writer types", testLimit, async (t) => {
  const place = persistentFolder(t);
  const app = await place.start();
  const { vaultId, file } = await openDocument(app, "Harbour");
  const outside = original + "\nWritten in another program.\n";

  await typeAtEnd(app, vaultId, " Gulls followed.");
  writeFileSync(file, outside);
  // Whether the outside change is noticed before or after the next save is tried, the writer's
  // unsaved words meet a file they were not based on; further typing must not write over it.
  const typed = [" Gulls followed."];
  await waitFor("the conflict to show", async () => {
    if ((await find(app, statusLine(vaultId, "conflict"))) !== undefined) return true;
    if ((await saveState(app, vaultId)) === "clean") {
      const word = ` Rope${typed.length}.`;
      typed.push(word);
      await typeAtEnd(app, vaultId, word);
    }
    return undefined;
  });
  assert.equal(readFileSync(file, "utf8"), outside, "the outside version was written over");

  await click(app, `${statusLine(vaultId, "conflict")} button`, "Keep my version");
  await waitForSelector(app, `${tabSelector(vaultId)}[data-save-state="clean"]`);
  const bytes = readFileSync(file, "utf8");
  for (const word of typed) assert.ok(bytes.includes(word), `${word} missing from ${bytes}`);
  assert.ok(!bytes.includes("Written in another program."), bytes);
  const shown = await app.execute(
    `return document.querySelector(arguments[0]).textContent;`,
    `${tabSelector(vaultId)} .cm-content`,
  );
  assert.ok(shown.includes(typed.join("")), shown);
});

/** Asks the window to close the way the window manager's close button does. */
const askToClose = (app) => app.invoke("window:close").catch(() => ({ ok: true, value: null }));

test("closing the window", testLimit, async (t) => {
  await t.test("with everything saved, the program ends at once with status 0", async (t) => {
    const place = persistentFolder(t);
    const app = await place.start();
    const { vaultId, file } = await openDocument(app, "Saved");
    await typeAtEnd(app, vaultId, " All hands ashore.");
    await waitFor("the text on disk", () =>
      readFileSync(file, "utf8").includes("All hands ashore.") ? true : undefined,
    );
    await waitForSelector(app, `${tabSelector(vaultId)}[data-save-state="clean"]`);
    await askToClose(app);
    // Until the process ends, the page must not ask anything.
    const status = await waitFor("the program to exit", async () => {
      const ended = app.exitStatus();
      if (ended !== null) return ended;
      const notice = await find(app, "#close-notice").catch(() => undefined);
      return notice === undefined ? undefined : "the close notice";
    });
    assert.equal(status, 0);
    assert.equal(app.isRunning(), false);
  });

  await t.test(
    "with text that cannot be saved, the notice shows and it keeps running",
    async (t) => {
      const place = persistentFolder(t);
      const app = await place.start();
      const { root, vaultId } = await openDocument(app, "Stuck");
      // The document's folder is moved away and a plain file takes its name: no save can land.
      renameSync(join(root, "scenes"), join(place.folder, "scenes-elsewhere"));
      writeFileSync(join(root, "scenes"), "not a folder\n");
      await typeAtEnd(app, vaultId, " Nobody will save this.");
      await askToClose(app);
      await waitForSelector(app, "#close-notice #close-notice-title");
      await sleep(3000);
      assert.equal(app.isRunning(), true);
      assert.equal(app.exitStatus(), null);
      assert.notEqual(await find(app, "#close-notice"), undefined);
      assert.notEqual(await saveState(app, vaultId), "clean");
    },
  );
});
