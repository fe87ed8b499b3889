// `tavo FILE…` in the real program: files named at start-up open in their known Vault, a file
// outside every Vault is asked about and can be read alone, a file that is not there is said to
// be missing; and a later `tavo FILE` on the same session bus hands its file to the running
// window and ends, while `--version` and a second automated program never reach that window.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { chmodSync, mkdirSync, mkdtempSync, readdirSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { basename, join } from "node:path";
import { test } from "node:test";
import { removeFolder, testLimit, waitFor } from "./lib/harness.mjs";
import { markerVariable } from "./lib/processes.mjs";
import {
  click,
  openNewVault,
  preferencesKey,
  startStudio,
  waitForGone,
  waitForSelector,
} from "./lib/studio.mjs";

const notInVault = (name) => `\u201c${name}\u201d is not in a Vault.`;
const documentTab = (locator) =>
  `section.document-tab[data-locator="${locator}"][data-phase="ready"] .cm-content`;
const vaultNamed = (name) => `#vault-chooser .vault-chooser__name[data-vault-name="${name}"]`;

function writeFile(path, text) {
  mkdirSync(join(path, ".."), { recursive: true });
  writeFileSync(path, text);
}

const shellQuoted = (text) => `'${text.replaceAll("'", `'\\''`)}'`;

/** A program for the launcher that starts the real one with these files on its command line. */
function withFiles(folder, files) {
  const script = join(folder, "tavo-with-files");
  const words = [process.env.TAVO_BINARY, ...files].map(shellQuoted).join(" ");
  writeFileSync(script, `#!/bin/sh\nexec ${words}\n`);
  chmodSync(script, 0o755);
  return script;
}

test("files named when the program starts", testLimit, async (t) => {
  const folder = mkdtempSync(join(tmpdir(), "tavo-e2e-open-files-"));
  const runs = [];
  t.after(async () => {
    for (const run of runs) await run.stop();
    removeFolder(folder);
  });
  const start = async (env = {}) => {
    const app = await startStudio(t, { folder, env });
    runs.push(app);
    return app;
  };

  // First run: Journal is open and remembered; Ideas is known too, but closed.
  let app = await start();
  const journal = app.vaultFolder("Journal");
  const ideas = app.vaultFolder("Ideas");
  const outside = join(app.folder, "Downloads");
  writeFile(join(journal, "Diary.md"), "# Diary\n");
  writeFile(join(ideas, "Notes", "Garden.md"), "# Garden\n\nPlant the beans.\n");
  writeFile(join(outside, "Loose Sheet.md"), "# Loose heading\n\nA *single* page.\n");
  await openNewVault(app, journal);
  const created = await app.invoke("vault_create", { root: ideas, knownRoots: [journal] });
  assert.ok(created.ok, JSON.stringify(created.error));
  const ideasVault = created.value.descriptor;
  assert.ok((await app.invoke("vault_close", { vaultId: ideasVault.vaultId })).ok);
  await app.execute(
    `const [key, vault] = arguments;
     const record = JSON.parse(localStorage.getItem(key));
     record.vaultRegistry.vaults.push({ ...vault, lastOpenedAt: 1 });
     localStorage.setItem(key, JSON.stringify(record));`,
    preferencesKey,
    { vaultId: ideasVault.vaultId, root: ideasVault.root, name: ideasVault.name },
  );
  await app.stop();

  // Second run, started the way the menu entry starts it: `tavo %F`.
  app = await start({
    TAVO_E2E_BINARY: withFiles(folder, [
      join(journal, "Missing.md"),
      `${ideas}/Notes/../Notes/Garden.md`,
      join(outside, "Loose Sheet.md"),
    ]),
  });

  await t.test("a file that is not there is said to be missing", async () => {
    await waitForSelector(
      app,
      '[data-open-files="refused"] li',
      "\u201cMissing.md\u201d was not found.",
    );
    await click(app, '[data-open-files="refused"] button', "OK");
    await waitForGone(app, '[data-open-files="refused"]');
  });

  await t.test("a file in a known Vault opens that Vault and the file in a tab", async () => {
    await waitForSelector(app, vaultNamed("Ideas"));
    await waitForSelector(
      app,
      documentTab(`${ideasVault.vaultId}:Notes/Garden.md`),
      "Plant the beans.",
    );
  });

  await t.test("a file outside every Vault can be read alone, without a Vault", async () => {
    await waitForSelector(app, '[data-open-files="question"] h2', notInVault("Loose Sheet.md"));
    await click(app, '[data-open-files="question"] button', "Open read-only");
    const view = `[data-read-only="${join(outside, "Loose Sheet.md")}"][data-content="text"]`;
    await waitForSelector(app, `${view} .reading-page h1`, "Loose heading");
    await waitForSelector(app, `${view} .reading-page em`, "single");
    // Reading it opened nothing: the Vault stays, and nothing was written beside the file.
    assert.ok(await waitForSelector(app, vaultNamed("Ideas")));
    assert.deepEqual(readdirSync(outside), ["Loose Sheet.md"]);
    await click(app, `${view} button`, "Close");
    await waitForGone(app, "[data-read-only]");
  });
});

/**
 * A private session bus: its address, and how to stop it. It starts no services of its own (the
 * desktop's would, such as the accessibility bus), so nothing outlives it.
 */
async function privateBus(folder) {
  const config = join(folder, "bus.conf");
  writeFileSync(
    config,
    `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=${join(folder, "bus")}</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
`,
  );
  const daemon = spawn(
    "dbus-daemon",
    [`--config-file=${config}`, "--nofork", "--print-address=1"],
    {
      stdio: ["ignore", "pipe", "inherit"],
    },
  );
  const stop = () => daemon.kill("SIGTERM");
  let printed = "";
  daemon.stdout.on("data", (chunk) => (printed += chunk));
  try {
    const address = await waitFor("the session bus", () =>
      printed.includes("\n") ? printed.split("\n")[0].trim() : undefined,
    );
    return { address, stop };
  } catch (error) {
    stop();
    throw error;
  }
}

/** Runs the program without a display on the bus, as a second start would; its outcome. */
function runOnBus(app, bus, args, cwd) {
  return new Promise((resolve, reject) => {
    const child = spawn(process.env.TAVO_BINARY, args, {
      cwd,
      env: {
        PATH: process.env.PATH,
        HOME: app.folder,
        XDG_DATA_HOME: app.dataHome,
        XDG_RUNTIME_DIR: join(app.folder, "runtime"),
        DBUS_SESSION_BUS_ADDRESS: bus,
        [markerVariable]: app.marker,
      },
      stdio: ["ignore", "pipe", "pipe"],
    });
    let out = "";
    let err = "";
    child.stdout.on("data", (chunk) => (out += chunk));
    child.stderr.on("data", (chunk) => (err += chunk));
    // A start that did not hand over would wait for a window for ever.
    const limit = setTimeout(() => child.kill("SIGKILL"), 60000);
    child.once("error", reject);
    child.once("exit", (code, signal) => {
      clearTimeout(limit);
      resolve({ code, signal, out, err });
    });
  });
}

test("a second start hands its file to the running window", testLimit, async (t) => {
  const busFolder = mkdtempSync(join(tmpdir(), "tavo-e2e-bus-"));
  const { address: bus, stop: stopBus } = await privateBus(busFolder);
  let app;
  try {
    app = await startStudio(t, { env: { DBUS_SESSION_BUS_ADDRESS: bus } });
  } finally {
    // Registered after the program's own stop, so the bus outlives every program on it.
    t.after(async () => {
      await app?.stop();
      stopBus();
      removeFolder(busFolder);
    });
  }
  const journal = app.vaultFolder("Journal");
  writeFile(join(journal, "Notes", "Plan.md"), "# Plan\n\nWater the ferns.\n");
  const vaultId = await openNewVault(app, journal);
  const outside = app.vaultFolder("Loose Papers");
  writeFile(join(outside, "Letter.md"), "# Letter\n\nDear reader.\n");

  await t.test("--version answers by itself and reaches no window", async () => {
    const done = await runOnBus(app, bus, ["--version"], app.folder);
    assert.deepEqual(done, { code: 0, signal: null, out: "TAVO 0.1.0\n", err: "" });
  });

  await t.test("a start without files brings the running window forward and ends", async () => {
    const done = await runOnBus(app, bus, [], app.folder);
    assert.deepEqual(done, { code: 0, signal: null, out: "", err: "" });
    assert.ok(app.isRunning());
  });

  await t.test("a file of the open Vault comes forward in a tab; the start ends", async () => {
    const done = await runOnBus(app, bus, [join("Notes", "Plan.md")], journal);
    assert.deepEqual(done, { code: 0, signal: null, out: "", err: "" });
    await waitForSelector(app, documentTab(`${vaultId}:Notes/Plan.md`), "Water the ferns.");
  });

  await t.test("a file outside any Vault is asked about; its folder opens as a Vault", async () => {
    const done = await runOnBus(app, bus, [join(outside, "Letter.md")], app.folder);
    assert.equal(done.code, 0, done.err);
    await waitForSelector(app, '[data-open-files="question"] h2', notInVault("Letter.md"));
    await click(app, '[data-open-files="question"] button', "Open its folder as a Vault");
    await waitForSelector(app, vaultNamed(basename(outside)));
    const record = await app.execute(
      `return JSON.parse(localStorage.getItem(arguments[0])).vaultRegistry;`,
      preferencesKey,
    );
    const adopted = record.vaults.find((vault) => vault.root === outside);
    assert.ok(adopted, JSON.stringify(record));
    await waitForSelector(app, documentTab(`${adopted.vaultId}:Letter.md`), "Dear reader.");
  });

  await t.test("a second automated program on the same bus runs on its own", async () => {
    const other = await startStudio(t, { env: { DBUS_SESSION_BUS_ADDRESS: bus } });
    assert.notEqual(other.pid, app.pid);
    assert.ok(app.isRunning() && other.isRunning());
    await other.stop();
  });
});
