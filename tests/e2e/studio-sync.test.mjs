// Sync in the real window against a real WebDAV server (Apache, on 127.0.0.1): a refused login
// changes nothing; sync is set up through Settings and the first sync finishes; a change made
// by a second machine (`tavo sync` with its own data home) reaches an open, clean tab; the same
// lines changed on both machines while sync is paused end, after "Resume", as a conflict copy
// in the attention list, and "Compare" then "Finish review" leave one merged file and the copy
// in the Trash. What sync did shows on the History page.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { test } from "node:test";
import { artifactsDir, repoRoot, waitFor } from "./lib/harness.mjs";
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

const serverScript = join(repoRoot, "packages/sync-native/tests/support/start-webdav-server");
const user = "writer";
const password = "correct horse battery";
const remoteName = "tavo-notes";
const documentPath = "plan.md";
const base = "Opening.\n\nMiddle.\n\nClosing.\n";
const homeKey = "\uE011";
const backspace = "\uE003";

/** Starts the Apache WebDAV server of the engine's tests; stopped by closing its input. */
async function startWebdav(t, state) {
  const server = spawn(serverScript, ["apache", state, user, password], {
    stdio: ["pipe", "pipe", "pipe"],
  });
  let errors = "";
  server.stderr.on("data", (chunk) => (errors += chunk));
  const ended = new Promise((resolve) => server.once("exit", resolve));
  t.after(async () => {
    server.stdin.end();
    await ended;
  });
  const lines = createInterface({ input: server.stdout });
  const ready = await new Promise((resolve, reject) => {
    lines.on("line", (line) => {
      const match = /^ready (\d+) (\S+)$/.exec(line);
      if (match) resolve({ port: Number(match[1]), url: match[2] });
    });
    ended.then((code) => reject(new Error(`the WebDAV server ended (${code}): ${errors}`)));
  });
  return ready;
}

/** Runs `tavo sync …` as a second machine: its own data home, the password on its input. */
async function secondMachine(home, args) {
  for (const sub of ["data", "config", "cache", "runtime"])
    mkdirSync(join(home, sub), { recursive: true, mode: 0o700 });
  const child = spawn(process.env.TAVO_BINARY, ["sync", ...args], {
    stdio: ["pipe", "pipe", "pipe"],
    env: {
      ...process.env,
      XDG_DATA_HOME: join(home, "data"),
      XDG_CONFIG_HOME: join(home, "config"),
      XDG_CACHE_HOME: join(home, "cache"),
      XDG_RUNTIME_DIR: join(home, "runtime"),
    },
  });
  let output = "";
  child.stdout.on("data", (chunk) => (output += chunk));
  child.stderr.on("data", (chunk) => (output += chunk));
  child.stdin.end(`${password}\n`);
  const code = await new Promise((resolve) => child.once("exit", resolve));
  assert.equal(code, 0, `tavo sync ${args.join(" ")} failed: ${output}`);
  return output;
}

const tabSelector = (vaultId) => `section.document-tab[data-locator="${vaultId}:${documentPath}"]`;
const footer = "#document-status .sync-footer";

function footerText(app, what, test) {
  return waitForValue(
    app,
    what,
    `const text = document.querySelector("${footer} .sync-footer__text")?.textContent ?? "";
     return new RegExp(arguments[0]).test(text) ? text : null;`,
    [test],
  );
}

async function footerMenu(app, action) {
  await click(app, `${footer} .sync-footer__menu-button`);
  await click(app, `.sync-menu [data-sync-action="${action}"]:not(:disabled)`);
  await waitForGone(app, ".sync-menu");
}

function editorText(app, vaultId) {
  return app.execute(
    `const lines = document.querySelectorAll(arguments[0] + " .cm-content .cm-line");
     return [...lines].map((line) => line.textContent).join("\\n");`,
    tabSelector(vaultId),
  );
}

function tabState(app, vaultId) {
  return app.execute(
    `return document.querySelector(arguments[0])?.dataset.saveState ?? null;`,
    tabSelector(vaultId),
  );
}

/** Replaces what a field of the Sync section holds, as a writer would (select all, type). */
function fillField(app, name, text) {
  return typeInto(
    app,
    `#settings-panel input[name="${name}"]`,
    `${keys.control}a${keys.control}${backspace}${text}`,
  );
}

test(
  "sync set up in Settings, a change from another machine, a conflict settled",
  { timeout: 600000 },
  async (t) => {
    const place = persistentFolder(t);
    const webdav = await startWebdav(t, join(place.folder, "webdav"));
    const app = await place.start();
    const root = app.vaultFolder("Journal");
    writeFileSync(join(root, documentPath), base);
    const vaultId = await openNewVault(app, root);

    // --- A refused login changes nothing ---------------------------------------------------------
    await click(app, '#studio-rail button[aria-label="Settings"]');
    await click(app, "#settings-dialog #settings-tab-Sync");
    await waitForSelector(app, '#settings-panel input[name="serverAddress"]');
    const deviceName = await app.execute(
      `return document.querySelector('#settings-panel input[name="deviceName"]').value;`,
    );
    assert.ok(deviceName.length > 0, "this computer's name is not filled in");
    await fillField(app, "serverAddress", webdav.url);
    await fillField(app, "userName", user);
    await fillField(app, "password", "not the password");
    await fillField(app, "remoteFolder", `/${remoteName}`);
    await click(app, "#settings-panel button", "Start syncing");
    await waitForSelector(
      app,
      '#settings-panel .sync-note[data-tone="error"]',
      "The server refused the user name or password.",
    );
    const untouched = await app.invoke("sync_settings_read", { vaultId });
    assert.ok(untouched.ok, JSON.stringify(untouched.error));
    assert.equal(untouched.value.configured, false, "a refused login stored the settings");
    assert.equal(await find(app, footer), undefined, "the footer speaks of sync after a refusal");

    // --- Setting up: the folder is made through the browser, then the first sync ----------------
    await fillField(app, "password", password);
    await fillField(app, "remoteFolder", "");
    await click(app, "#settings-panel button", "Browse…");
    await waitForSelector(app, '.sync-browser .sync-browser__path[data-folder="/"]');
    await click(app, ".sync-browser button", "New folder");
    await typeInto(app, '.sync-browser input[aria-label="Name of the new folder"]', remoteName);
    await click(app, ".sync-browser__new button", "Create");
    await click(app, `.sync-browser [data-folder-name="${remoteName}"]`);
    await waitForSelector(app, `.sync-browser .sync-browser__path[data-folder="/${remoteName}"]`);
    await click(app, ".sync-browser button", "Use this folder");
    await waitForValue(
      app,
      "the chosen folder in its field",
      `return document.querySelector('#settings-panel input[name="remoteFolder"]').value === arguments[0] || null;`,
      [`/${remoteName}`],
    );
    await click(app, "#settings-panel button", "Test connection");
    await waitForSelector(
      app,
      '#settings-panel [data-sync-test="ok"]',
      "TAVO reached the folder on the server.",
    );
    await click(app, "#settings-panel button", "Start syncing");
    // Without a keyring in the test's session the password is kept for this run only.
    await waitFor("sync to start or the keyring offer", async () => {
      if (await find(app, "#settings-panel button", "Keep it for this run only")) {
        await click(app, "#settings-panel button", "Keep it for this run only");
        return undefined;
      }
      return (await find(app, "#settings-panel button", "Stop syncing")) ?? undefined;
    });
    await footerText(app, "the first sync to finish", "^Synced ");
    mkdirSync(artifactsDir, { recursive: true });
    writeFileSync(join(artifactsDir, "studio-sync-settings.png"), await app.session.screenshot());
    await click(app, '#settings-dialog button[aria-label="Close Settings"]');
    await waitForGone(app, "#settings-dialog");
    const uploaded = join(place.folder, "webdav", "data", remoteName, documentPath);
    assert.equal(readFileSync(uploaded, "utf8"), base, "the first sync did not upload the file");

    // --- The second machine takes the Vault and changes it; the open, clean tab follows ----------
    const other = join(place.folder, "other");
    const otherRoot = join(other, "Journal");
    mkdirSync(otherRoot, { recursive: true });
    await secondMachine(other, [
      "--setup",
      webdav.url,
      "--user",
      user,
      "--remote-folder",
      `/${remoteName}`,
      "--device-name",
      "second-machine",
      "--password-stdin",
      otherRoot,
    ]);
    await secondMachine(other, ["--password-stdin", otherRoot]);
    const otherFile = join(otherRoot, documentPath);
    assert.equal(readFileSync(otherFile, "utf8"), base, "the second machine did not get the file");

    await click(
      app,
      `#explorer [role="treeitem"][data-path="${documentPath}"] .explorer-row__name`,
    );
    await waitForSelector(app, `${tabSelector(vaultId)}[data-phase="ready"] .cm-content`);
    const arrived = base.replace("Middle.", "Middle, from the other machine.");
    writeFileSync(otherFile, arrived);
    await secondMachine(other, ["--password-stdin", otherRoot]);
    await footerMenu(app, "now");
    // A clean tab announces the change on disk; "Reload" takes it.
    const status = `${tabSelector(vaultId)} [role="status"][aria-label="Document save status"]`;
    await waitForSelector(
      app,
      `${status}[data-kind="reload"]`,
      "This document changed outside TAVO.",
    );
    await click(app, `${tabSelector(vaultId)} .document-status-line__actions button`, "Reload");
    await waitFor("the other machine's change in the open tab", async () =>
      (await editorText(app, vaultId)).includes("Middle, from the other machine.")
        ? true
        : undefined,
    );
    await waitForGone(app, `${status}[data-kind="reload"]`);
    assert.equal(await tabState(app, vaultId), "clean");
    assert.equal(readFileSync(join(root, documentPath), "utf8"), arrived);

    // --- Paused, the same lines change on both machines; "Resume" keeps a conflict copy ----------
    await footerMenu(app, "pause");
    await footerText(app, "sync to pause", "^Paused$");
    await typeInto(
      app,
      `${tabSelector(vaultId)} .cm-content`,
      `${keys.control}${homeKey}${keys.control}Here: ${keys.control}${keys.end}${keys.control}Here at the end.`,
    );
    const local = `Here: ${arrived}Here at the end.`;
    await waitFor("this machine's edit saved", async () =>
      readFileSync(join(root, documentPath), "utf8") === local &&
      (await tabState(app, vaultId)) === "clean"
        ? true
        : undefined,
    );
    writeFileSync(otherFile, `There: ${arrived}There at the end.`);
    await secondMachine(other, ["--password-stdin", otherRoot]);
    await footerMenu(app, "resume");
    await footerText(app, "the conflict in the footer", "^1 item needs your attention$");

    await click(app, `${footer} #sync-status`);
    const item = "#sync-attention .sync-item[data-kind='conflict']";
    await waitForSelector(app, `${item}[data-path="${documentPath}"]`);
    mkdirSync(artifactsDir, { recursive: true });
    writeFileSync(join(artifactsDir, "studio-sync-attention.png"), await app.session.screenshot());
    const copyPath = await app.execute(
      `return document.querySelector(arguments[0]).dataset.copy;`,
      item,
    );
    const copyFile = join(root, copyPath);
    const fileBefore = readFileSync(join(root, documentPath), "utf8");
    const copyBefore = readFileSync(copyFile, "utf8");
    assert.notEqual(fileBefore, copyBefore);
    assert.deepEqual([fileBefore, copyBefore].map((text) => text.split("\n")[0]).sort(), [
      "Here: Opening.",
      "There: Opening.",
    ]);

    await click(app, `${item} button`, "Compare");
    const pane = `${tabSelector(vaultId)} .review-pane`;
    await waitForValue(
      app,
      "the review of the file and its copy",
      `const pane = document.querySelector(arguments[0]);
     return (pane?.dataset.phase === "ready" && pane.dataset.changes === "2") || null;`,
      [pane],
    );
    // The first change (the opening line) is taken from the file, the ending kept from the copy.
    await click(app, `${pane} button`, "Take the disk lines");
    await click(app, `${pane} button`, "Finish review");
    const fileLines = fileBefore.split("\n");
    const copyLines = copyBefore.split("\n");
    const merged = [fileLines[0], ...copyLines.slice(1)].join("\n");
    await waitFor("the merged text in the file", () =>
      readFileSync(join(root, documentPath), "utf8") === merged ? true : undefined,
    );
    await waitForGone(app, pane);
    await waitFor("the copy to leave the Vault", () => (existsSync(copyFile) ? undefined : true));
    const trashed = join(place.dataHome, "Trash", "files");
    assert.ok(
      readdirSync(trashed).some((name) => readFileSync(join(trashed, name), "utf8") === copyBefore),
      "the conflict copy is not in the Trash",
    );
    await waitForGone(app, `${item}`);
    assert.equal(
      readdirSync(root).filter((name) => name.endsWith(".md")).length,
      1,
      "more than one document is left in the Vault",
    );

    // --- History lists what sync did, newest first --------------------------------------------------
    await click(app, '#studio-rail [data-destination="history"]');
    await waitForSelector(
      app,
      `.sync-history__row[data-action="conflict"][data-path="${documentPath}"]`,
    );
    const actions = await app.execute(
      `return [...document.querySelectorAll(".sync-history__row")].map((row) => row.dataset.action);`,
    );
    assert.ok(actions.includes("uploaded") && actions.includes("downloaded"), actions.join(", "));
    assert.ok(actions.indexOf("conflict") < actions.lastIndexOf("uploaded"), actions.join(", "));
  },
);
