// Writing in the real window against the real core: what is typed reaches the file on disk with
// the document's identity untouched, a change made outside TAVO is offered for reloading, and
// writing that had only reached its recovery copy when the program was killed comes back.
import assert from "node:assert/strict";
import { randomUUID } from "node:crypto";
import { mkdirSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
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

const documentPath = "chapters/opening.md";
const identity = `doc_${randomUUID()}`;
const original = `---\ntavo_id: ${identity}\ntitle: Opening\n---\n\nThe lighthouse keeper woke early.\n`;

/** A Vault folder holding one document with an identity, opened in the Studio. */
async function vaultWithDocument(app, name) {
  const root = app.vaultFolder(name);
  mkdirSync(join(root, "chapters"));
  writeFileSync(join(root, documentPath), original);
  const vaultId = await openNewVault(app, root);
  return { root, vaultId, file: join(root, documentPath) };
}

const tabSelector = (vaultId) => `section.document-tab[data-locator="${vaultId}:${documentPath}"]`;

/** Opens the document from the explorer and waits until its editor is ready. */
async function openFromExplorer(app, vaultId) {
  // Folders may start folded; the document's folder is opened if it is.
  await waitForSelector(app, `#explorer [role="treeitem"][data-path="chapters"]`);
  if (
    (await find(
      app,
      `#explorer [role="treeitem"][data-path="chapters"][aria-expanded="false"]`,
    )) !== undefined
  ) {
    await click(app, `#explorer [role="treeitem"][data-path="chapters"] .explorer-row__name`);
  }
  await click(app, `#explorer [role="treeitem"][data-path="${documentPath}"] .explorer-row__name`);
  await waitForSelector(app, `${tabSelector(vaultId)}[data-phase="ready"] .cm-content`);
}

/** The tab's save state and protection as the page shows them. */
function tabState(app, vaultId) {
  return app.execute(
    `const tab = document.querySelector(arguments[0]);
     return tab && { state: tab.dataset.saveState, protection: tab.dataset.protection };`,
    tabSelector(vaultId),
  );
}

function waitForTab(app, vaultId, state, protection) {
  return waitFor(`the document to be ${state} and ${protection}`, async () => {
    const now = await tabState(app, vaultId);
    return now?.state === state && now?.protection === protection ? now : undefined;
  });
}

/** Types at the end of the document through the keyboard. */
function typeAtEnd(app, vaultId, text) {
  return typeInto(
    app,
    `${tabSelector(vaultId)} .cm-content`,
    `${keys.control}${keys.end}${keys.control}${text}`,
  );
}

test("editing a document", testLimit, async (t) => {
  const place = persistentFolder(t);
  const app = await place.start();
  const { vaultId, file } = await vaultWithDocument(app, "Novel");
  await openFromExplorer(app, vaultId);

  await t.test("saves typed text to the file, keeping its identity line", async () => {
    await typeAtEnd(app, vaultId, "She climbed the stairs.");
    await waitFor("the typed text on disk", () => {
      const bytes = readFileSync(file, "utf8");
      return bytes.includes("She climbed the stairs.") ? bytes : undefined;
    });
    await waitForTab(app, vaultId, "clean", "saved");
    const bytes = readFileSync(file, "utf8");
    assert.equal(bytes, original.replace("woke early.\n", "woke early.\nShe climbed the stairs."));
    assert.equal(bytes.split("\n").filter((line) => line.startsWith("tavo_id:")).length, 1);
    assert.ok(bytes.includes(`\ntavo_id: ${identity}\n`));
  });

  await t.test("offers a change made outside TAVO, and Reload brings it in", async () => {
    const outside = readFileSync(file, "utf8") + "\nA gull cried outside.\n";
    writeFileSync(file, outside);
    await waitForSelector(
      app,
      `${tabSelector(vaultId)} [role="status"][aria-label="Document save status"][data-kind="reload"]`,
      "This document changed outside TAVO.",
    );
    // Nothing was written back over the outside change meanwhile.
    assert.equal(readFileSync(file, "utf8"), outside);
    await click(app, `${tabSelector(vaultId)} [role="status"] button`, "Reload");
    await waitForValue(
      app,
      "the reloaded text in the editor",
      `return document.querySelector(arguments[0])?.textContent.includes("A gull cried outside.");`,
      [`${tabSelector(vaultId)} .cm-content`],
    );
    await waitFor("the status line to go", async () =>
      (await app.execute(
        `return document.querySelector(arguments[0]) === null;`,
        `${tabSelector(vaultId)} [role="status"][aria-label="Document save status"]`,
      ))
        ? true
        : undefined,
    );
    assert.equal(readFileSync(file, "utf8"), outside);
  });
});

test(
  "writing that only reached its recovery copy survives a killed program",
  testLimit,
  async (t) => {
    const place = persistentFolder(t);
    let app = await place.start();
    const { vaultId, file } = await vaultWithDocument(app, "Diary");
    await openFromExplorer(app, vaultId);
    const drafts = join(
      place.dataHome,
      "studio.tavo.desktop",
      "tavo",
      "vaults",
      vaultId,
      "recovery",
      "drafts",
    );

    // The recovery copy is written after a shorter pause in typing than the save is, so there is a
    // moment when the latest text is protected by its recovery copy only; the program is killed
    // then.
    const typed = "The storm came in at night.";
    await typeAtEnd(app, vaultId, typed);
    await waitForTab(app, vaultId, "dirty", "recovery-only");
    process.kill(app.pid, "SIGKILL");
    await app.waitForExit();
    await app.stop();

    assert.equal(readFileSync(file, "utf8"), original, "the file was saved before the kill");
    assert.ok(readdirSync(drafts).length > 0, "no recovery draft on disk");

    app = await place.start();
    await waitForSelector(
      app,
      "#recovery-panel #recovery-panel-title",
      "TAVO found unfinished work",
    );
    await click(
      app,
      `#recovery-panel .recovery-panel__item[data-draft-path="${documentPath}"] button`,
      "Restore",
    );
    await waitForValue(
      app,
      "the restored text in the editor",
      `return document.querySelector(arguments[0])?.textContent.includes(arguments[1]);`,
      [`${tabSelector(vaultId)} .cm-content`, typed],
    );
    // Restored writing is saved like any other.
    await waitFor("the restored text on disk", () =>
      readFileSync(file, "utf8").includes(typed) ? true : undefined,
    );
    assert.ok(readFileSync(file, "utf8").includes(`\ntavo_id: ${identity}\n`));
  },
);
