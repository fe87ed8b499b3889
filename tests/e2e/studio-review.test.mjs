// Comparing the writer's version with the file on disk in the real window: a conflict reviewed
// change by change ends with exactly the merged bytes on disk and a clean tab, and a recovery
// copy that diverged from its file can be compared with it before it is restored, and so can the
// bytes an interrupted save kept from before it.
import assert from "node:assert/strict";
import { createHash, randomUUID } from "node:crypto";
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
  waitForGone,
  waitForSelector,
  waitForValue,
} from "./lib/studio.mjs";

const documentPath = "chapters/harbour.md";

const tabSelector = (vaultId) => `section.document-tab[data-locator="${vaultId}:${documentPath}"]`;
const paneSelector = (vaultId) => `${tabSelector(vaultId)} .review-pane`;

async function vaultWithDocument(app, name, text) {
  const root = app.vaultFolder(name);
  mkdirSync(join(root, "chapters"));
  const file = join(root, documentPath);
  writeFileSync(file, text);
  const vaultId = await openNewVault(app, root);
  return { vaultId, file };
}

async function openFromExplorer(app, vaultId) {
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

function typeAtEnd(app, vaultId, text) {
  return typeInto(
    app,
    `${tabSelector(vaultId)} .cm-content`,
    `${keys.control}${keys.end}${keys.control}${text}`,
  );
}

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

/** The review once it shows both sides, with its change count and the change looked at. */
function waitForReview(app, vaultId, changes) {
  return waitForValue(
    app,
    `a review with ${changes} changes`,
    `const pane = document.querySelector(arguments[0]);
     if (pane === null || pane.dataset.phase !== "ready") return null;
     const sides = [...pane.querySelectorAll(".cm-mergeView .cm-content")];
     if (sides.length !== 2 || pane.dataset.changes !== arguments[1]) return null;
     return { current: pane.dataset.current, mine: sides[0].textContent, disk: sides[1].textContent };`,
    [paneSelector(vaultId), String(changes)],
  );
}

function waitForCurrent(app, vaultId, index) {
  return waitForValue(
    app,
    `change ${index + 1} to be the current one`,
    `return document.querySelector(arguments[0])?.dataset.current === arguments[1] || null;`,
    [paneSelector(vaultId), String(index)],
  );
}

test("reviewing a conflict change by change", testLimit, async (t) => {
  const place = persistentFolder(t);
  const app = await place.start();
  const identity = `doc_${randomUUID()}`;
  // CRLF throughout, with one stray LF the review must not touch.
  const original =
    `---\r\ntavo_id: ${identity}\r\n---\r\n\r\n` +
    "Alpha line.\r\nBeta line.\nGamma line.\r\nDelta line.\r\n";
  const { vaultId, file } = await vaultWithDocument(app, "Harbour", original);
  await openFromExplorer(app, vaultId);

  const typed = "Writer's ending.";
  const outside = original.replace("Alpha line.", "Alpha line, rewritten outside.");
  await typeAtEnd(app, vaultId, typed);
  // The outside rewrite lands while the typing is still unsaved.
  writeFileSync(file, outside);
  await waitForSelector(
    app,
    `${tabSelector(vaultId)} [role="status"][aria-label="Document save status"][data-kind="conflict"]`,
  );
  await click(app, `${tabSelector(vaultId)} .document-status-line__actions button`, "Compare");

  const review = await waitForReview(app, vaultId, 2);
  assert.ok(review.mine.includes(typed), "the writer's side lacks the typed text");
  assert.ok(review.disk.includes("Alpha line, rewritten outside."), "the disk side is missing");
  assert.equal(review.current, "0");
  // The first change (the outside rewrite) comes in from disk; the second (the typing) stays.
  await click(app, `${paneSelector(vaultId)} button`, "Take the disk lines");
  await waitForValue(
    app,
    "the taken lines on the writer's side",
    `return document.querySelector(arguments[0])?.textContent.includes("rewritten outside") || null;`,
    [`${paneSelector(vaultId)} .cm-mergeViewEditor:first-child .cm-content`],
  );
  await click(app, `${paneSelector(vaultId)} button`, "Next change");
  await waitForCurrent(app, vaultId, 1);
  await click(app, `${paneSelector(vaultId)} button`, "Finish review");

  const merged = outside.replace("Delta line.\r\n", `Delta line.\r\n${typed}`);
  await waitFor("the merged text on disk", () =>
    readFileSync(file, "utf8") === merged ? true : undefined,
  );
  await waitForGone(app, paneSelector(vaultId));
  await waitForTab(app, vaultId, "clean", "saved");
  assert.equal(readFileSync(file, "latin1"), Buffer.from(merged, "utf8").toString("latin1"));
  await waitForValue(
    app,
    "the merged text in the editor",
    `const text = document.querySelector(arguments[0])?.textContent ?? "";
     return (text.includes("rewritten outside") && text.includes(arguments[1])) || null;`,
    [`${tabSelector(vaultId)} .cm-content`, typed],
  );
});

test("comparing a recovery copy that diverged from its file", testLimit, async (t) => {
  const place = persistentFolder(t);
  let app = await place.start();
  const identity = `doc_${randomUUID()}`;
  const original = `---\ntavo_id: ${identity}\n---\n\nFirst line.\nSecond line.\n`;
  const { vaultId, file } = await vaultWithDocument(app, "Logbook", original);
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

  // The recovery copy is written sooner after typing than the save: the program is killed when
  // only the copy holds the typing.
  const typed = "Only in the recovery copy.";
  await typeAtEnd(app, vaultId, typed);
  await waitForTab(app, vaultId, "dirty", "recovery-only");
  process.kill(app.pid, "SIGKILL");
  await app.waitForExit();
  await app.stop();
  assert.equal(readFileSync(file, "utf8"), original, "the file was saved before the kill");
  assert.ok(readdirSync(drafts).length > 0, "no recovery draft on disk");
  // Meanwhile the file changes outside TAVO, so the copy and the file have both moved on.
  const outside = original.replace("First line.", "First line, changed outside.");
  writeFileSync(file, outside);

  app = await place.start();
  const item = `#recovery-panel .recovery-panel__item[data-draft-path="${documentPath}"]`;
  await waitForSelector(app, `${item}[data-verdict="diverged"]`);
  await click(app, `${item} button`, "Compare");

  const review = await waitForReview(app, vaultId, 2);
  assert.ok(review.mine.includes(typed), "the recovery copy is not shown");
  assert.ok(review.mine.includes("First line."), "the recovery copy is not shown whole");
  assert.ok(review.disk.includes("First line, changed outside."), "the file is not shown");
  assert.ok(!review.disk.includes(typed), "the disk side shows the recovery copy");

  // Finishing restores the merged text the way "Restore" restores the copy.
  await click(app, `${paneSelector(vaultId)} button`, "Take the disk lines");
  await waitForValue(
    app,
    "the taken lines on the recovery side",
    `return document.querySelector(arguments[0])?.textContent.includes("changed outside") || null;`,
    [`${paneSelector(vaultId)} .cm-mergeViewEditor:first-child .cm-content`],
  );
  await click(app, `${paneSelector(vaultId)} button`, "Finish review");
  const merged = outside.replace("Second line.\n", `Second line.\n${typed}`);
  await waitFor("the merged text on disk", () =>
    readFileSync(file, "utf8") === merged ? true : undefined,
  );
  await waitForSelector(app, `${tabSelector(vaultId)}[data-phase="ready"] .cm-content`);
  await waitForTab(app, vaultId, "clean", "saved");
  await waitForGone(app, item);
});

const contentHash = (text) => `sha256:${createHash("sha256").update(text).digest("hex")}`;

test("comparing an interrupted save with a file changed outside", testLimit, async (t) => {
  const place = persistentFolder(t);
  let app = await place.start();
  const identity = `doc_${randomUUID()}`;
  const original = `---\r\ntavo_id: ${identity}\r\n---\r\n\r\nFirst line.\r\nSecond line.\r\n`;
  const { vaultId, file } = await vaultWithDocument(app, "Almanac", original);
  await openFromExplorer(app, vaultId);
  await app.stop();

  // What a save leaves when the program stops after preparing it: the record and the bytes it
  // kept from before. Then another program rewrites the file, with its own line ends.
  const recovery = join(
    place.dataHome,
    "studio.tavo.desktop",
    "tavo",
    "vaults",
    vaultId,
    "recovery",
  );
  const operationId = `op-${Date.now()}-1`;
  mkdirSync(join(recovery, "operations"), { recursive: true });
  mkdirSync(join(recovery, "previous"), { recursive: true });
  writeFileSync(join(recovery, "previous", `${operationId}.bin`), original);
  const record = {
    schema_version: 1,
    operation_id: operationId,
    kind: "save",
    target: documentPath,
    base_hash: contentHash(original),
    new_hash: contentHash(`${original}Never written.\r\n`),
    phase: "prepared",
    created_at: "2026-01-02T03:04:05Z",
    temp_name: ".harbour.md.tavo-tmp",
    has_previous_state: true,
  };
  writeFileSync(
    join(recovery, "operations", `${operationId}.json`),
    JSON.stringify(record, null, 2),
  );
  const outside = `---\ntavo_id: ${identity}\n---\n\nFirst line, changed outside.\nSecond line.\n`;
  writeFileSync(file, outside);

  app = await place.start();
  const item = `#recovery-panel .recovery-panel__item[data-finding-path="${documentPath}"]`;
  await waitForSelector(app, `${item}[data-outcome="diverged-requires-choice"]`);
  await click(app, `${item} button`, "Compare");

  const review = await waitForReview(app, vaultId, 1);
  assert.ok(review.mine.includes("First line."), "the kept bytes are not shown");
  assert.ok(!review.mine.includes("changed outside"), "the kept side shows the file");
  assert.ok(review.disk.includes("First line, changed outside."), "the file is not shown");

  await click(app, `${paneSelector(vaultId)} button`, "Take the disk lines");
  await waitForValue(
    app,
    "the taken lines on the recovery side",
    `return document.querySelector(arguments[0])?.textContent.includes("changed outside") || null;`,
    [`${paneSelector(vaultId)} .cm-mergeViewEditor:first-child .cm-content`],
  );
  await click(app, `${paneSelector(vaultId)} button`, "Finish review");
  // The merge keeps every untouched byte of the kept side, its CRLF line ends included.
  const merged = original.replace("First line.", "First line, changed outside.");
  await waitFor("the merged text on disk", () =>
    readFileSync(file, "utf8") === merged ? true : undefined,
  );
  await waitForTab(app, vaultId, "clean", "saved");
  await waitForGone(app, item);
});
