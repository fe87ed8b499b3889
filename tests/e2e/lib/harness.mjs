// Starts the real program for one test the way a writer's session would be driven: through
// WebKitWebDriver, which launches the program itself, in a temporary XDG_DATA_HOME with
// temporary Vault folders, and tears everything down after the test.
import { spawn } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { alive, stopProcess, stopProcessTree } from "./processes.mjs";
import { Session } from "./webdriver.mjs";

const here = dirname(fileURLToPath(import.meta.url));
export const repoRoot = resolve(here, "../../..");
export const launcher = join(here, "..", "launch-tavo");
export const artifactsDir =
  process.env.TAVO_E2E_ARTIFACTS ?? join(repoRoot, "build", "e2e-artifacts");

/** The page of the program's own origin the main window shows. */
export const studioUrl = "tavo://localhost/index.html";
/** A page of the program's origin without the Studio: the bridge is there, no listener is. */
export const bareOriginUrl = "tavo://localhost/e2e-no-such-page";
export const requestEditorExitEvent = "tavo:request-editor-exit";
export const refusedCallText =
  "The command bridge refused a call that did not come from the main page.";

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
// A bound that does not keep the test process alive once everything else has finished.
const bound = (ms) => new Promise((done) => setTimeout(done, ms).unref());

/** How long one end-to-end test may take before it fails as hung. */
export const testLimit = { timeout: 180000 };

/** Polls until `probe` returns a value other than undefined, or fails after `limitMs`. */
export async function waitFor(what, probe, limitMs = 30000) {
  const deadline = Date.now() + limitMs;
  let last;
  for (;;) {
    try {
      const value = await probe();
      if (value !== undefined) return value;
    } catch (error) {
      last = error;
    }
    if (Date.now() > deadline) {
      throw new Error(`gave up waiting for ${what}${last ? `: ${last.message}` : ""}`);
    }
    await sleep(50);
  }
}

function freePort() {
  return new Promise((done, fail) => {
    const server = createServer();
    server.unref();
    server.on("error", fail);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => done(port));
    });
  });
}

export class RunningProgram {
  constructor({ session, driver, folder, keepFolder = false }) {
    this.session = session;
    this.driver = driver;
    this.folder = folder;
    this.keepFolder = keepFolder;
    this.dataHome = join(folder, "data");
    this.vaults = join(folder, "vaults");
    this.pidFile = join(folder, "tavo.pid");
    this.exitFile = join(folder, "tavo.exit");
  }

  get pid() {
    return existsSync(this.pidFile) ? Number(readFileSync(this.pidFile, "utf8").trim()) : null;
  }

  isRunning() {
    return alive(this.pid);
  }

  /** The program's exit status once it has ended, else null. */
  exitStatus() {
    return existsSync(this.exitFile) ? Number(readFileSync(this.exitFile, "utf8").trim()) : null;
  }

  waitForExit() {
    return waitFor("the program to exit", () => this.exitStatus() ?? undefined);
  }

  /** A new empty folder for a Vault of this test. */
  vaultFolder(name) {
    const folder = join(this.vaults, name);
    mkdirSync(folder, { recursive: true });
    return folder;
  }

  execute(body, ...args) {
    return this.session.execute(body, args);
  }

  /** Runs `body` as an async function in the current frame and returns its result. */
  evaluate(body, ...args) {
    return this.session.executeAsync(
      `const done = arguments[arguments.length - 1];
       const args = Array.prototype.slice.call(arguments, 0, -1);
       (async (...args) => { ${body} })(...args).then(
         (value) => done({ ok: true, value: value === undefined ? null : value }),
         (error) => done({ ok: false, error: error instanceof Error ? error.message : String(error) }));`,
      args,
    );
  }

  /** Calls a command through the page's bridge: {ok: true, value} or {ok: false, error}. */
  async invoke(command, args = {}) {
    return this.session.executeAsync(
      `const done = arguments[2];
       window.__TAVO_BRIDGE__.invoke(arguments[0], arguments[1]).then(
         (value) => done({ ok: true, value: value === undefined ? null : value }),
         (error) => done({ ok: false, error: error instanceof Error ? { message: error.message } : error }));`,
      [command, args],
    );
  }

  /** Waits until the top frame has loaded and carries the bridge. */
  waitForBridge() {
    return waitFor("the page and its bridge", async () => {
      const ready = await this.execute(
        "return document.readyState === 'complete' && typeof window.__TAVO_BRIDGE__ === 'object';",
      );
      return ready ? true : undefined;
    });
  }

  async stop() {
    this.stopping = true;
    const pid = this.pid;
    const launcherFile = `${this.pidFile}.launcher`;
    const launcher = existsSync(launcherFile) ? Number(readFileSync(launcherFile, "utf8")) : null;
    await Promise.race([this.session?.delete().catch(() => {}), bound(5000)]);
    await stopProcess(this.driver.pid, "WebKitWebDriver");
    await stopProcessTree(pid, "tavo");
    // The launcher may still be writing the exit status; its folder goes only after it.
    await waitFor(
      "the launcher to finish",
      () => (alive(launcher) ? undefined : true),
      10000,
    ).catch(() => {});
    if (!this.keepFolder) rmSync(this.folder, { recursive: true, force: true, maxRetries: 10 });
  }
}

/**
 * Starts WebKitWebDriver and a session that launches the program; stopped after the test.
 * The program's binary comes from TAVO_BINARY; the display from DISPLAY (the runner starts
 * Xvfb). With `options.folder`, the program runs again in that folder (its data home and
 * Vaults), which the caller created and removes; without it, a new temporary folder is used.
 * `options.env` adds to the program's environment.
 */
export async function launchTavo(t, options = {}) {
  const binary = process.env.TAVO_BINARY;
  if (!binary || !existsSync(binary)) throw new Error("TAVO_BINARY must name the built program");
  if (!process.env.DISPLAY)
    throw new Error("DISPLAY is not set; run the tests through tests/e2e/run");
  const folder = options.folder ?? mkdtempSync(join(tmpdir(), "tavo-e2e-"));
  for (const sub of ["cache", "config", "runtime"]) {
    mkdirSync(join(folder, sub), { mode: 0o700, recursive: true });
  }
  rmSync(join(folder, "tavo.exit"), { force: true });
  const port = await freePort();
  const env = {
    ...process.env,
    XDG_DATA_HOME: join(folder, "data"), // not created: start-up must not need it
    XDG_CACHE_HOME: join(folder, "cache"),
    XDG_CONFIG_HOME: join(folder, "config"),
    XDG_RUNTIME_DIR: join(folder, "runtime"),
    NO_AT_BRIDGE: "1",
    GDK_BACKEND: "x11",
    TAVO_E2E_BINARY: binary,
    TAVO_E2E_PID_FILE: join(folder, "tavo.pid"),
    TAVO_E2E_EXIT_FILE: join(folder, "tavo.exit"),
    ...options.env,
  };
  const driver = spawn("WebKitWebDriver", [`--port=${port}`], {
    env,
    stdio: ["ignore", "ignore", "inherit"],
  });
  const program = new RunningProgram({
    session: null,
    driver,
    folder,
    keepFolder: options.folder !== undefined,
  });
  t.after(() => program.stop());
  const base = `http://127.0.0.1:${port}`;
  await waitFor("WebKitWebDriver", async () =>
    (await (await fetch(`${base}/status`)).json()).value.ready ? true : undefined,
  );
  // A program that ends before the driver reaches it would leave the session request
  // waiting; its exit status ends the wait at once.
  const exited = waitFor(
    "the program to start",
    () => program.exitStatus() ?? (program.stopping ? null : undefined),
    120000,
  ).then((status) => {
    if (status !== null) {
      throw new Error(`the program exited with status ${status} before the session started`);
    }
  });
  program.session = await Promise.race([
    Session.create(base, {
      browserName: "tavo",
      "webkitgtk:browserOptions": { binary: launcher, args: [] },
    }),
    exited,
  ]);
  exited.catch(() => {});
  await program.waitForBridge();
  return program;
}
