// Starts the real program for one test the way a writer's session would be driven: through
// WebKitWebDriver, which launches the program itself, in a temporary XDG_DATA_HOME with
// temporary Vault folders, and tears everything down after the test: every process the launch
// started (found by a marker in their environment, not by name) is gone before its folder is
// removed.
import { spawn } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import {
  alive,
  listensOn,
  markerVariable,
  newMarker,
  stopMarked,
  stopProcess,
  stopProcessTree,
} from "./processes.mjs";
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

const pastDeadline = Symbol("past the deadline");

/** `promise`, or `pastDeadline` once `ms` have passed without it settling. */
function within(promise, ms) {
  let timer;
  const expired = new Promise((done) => {
    timer = setTimeout(() => done(pastDeadline), Math.max(0, ms));
  });
  return Promise.race([promise, expired]).finally(() => clearTimeout(timer));
}

/**
 * Polls until `probe` returns a value other than undefined, or fails after `limitMs`. A probe
 * that hangs counts against the same deadline.
 */
export async function waitFor(what, probe, limitMs = 30000) {
  const deadline = Date.now() + limitMs;
  let last;
  for (;;) {
    try {
      const value = await within(Promise.resolve().then(probe), deadline - Date.now());
      if (value !== undefined && value !== pastDeadline) return value;
    } catch (error) {
      last = error;
    }
    if (Date.now() >= deadline) {
      throw new Error(`gave up waiting for ${what}${last ? `: ${last.message}` : ""}`);
    }
    await sleep(50);
  }
}

/**
 * Removes a test's folder. One that cannot be removed is reported, never a failure of the test:
 * the test itself is over, and what is left is only disk space in the temporary directory.
 */
export function removeFolder(folder) {
  try {
    rmSync(folder, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  } catch (error) {
    console.error(`warning: the test folder ${folder} could not be removed: ${error.message}`);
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

/**
 * Starts WebKitWebDriver on a free port and waits until it is the one listening there: a port
 * found free can be taken by someone else before the driver binds it, and the driver then ends
 * (or another test's driver would answer). Such a start is retried on another port.
 */
async function startDriver(env) {
  for (let attempt = 1; ; attempt += 1) {
    const port = await freePort();
    const driver = spawn("WebKitWebDriver", [`--port=${port}`], {
      env,
      stdio: ["ignore", "ignore", "inherit"],
    });
    let ended = null;
    driver.once("exit", (code, signal) => (ended = `ended (${signal ?? code})`));
    driver.once("error", (error) => (ended = error.message));
    const listening = await waitFor(
      `WebKitWebDriver to listen on port ${port}`,
      () => (ended !== null ? false : listensOn(driver.pid, port) ? true : undefined),
      30000,
    ).catch(() => false);
    if (listening) return { driver, base: `http://127.0.0.1:${port}` };
    await stopProcess(driver.pid, "WebKitWebDriver", 5000);
    if (attempt === 5) {
      throw new Error(`WebKitWebDriver could not listen on a free port: ${ended ?? "no answer"}`);
    }
  }
}

export class RunningProgram {
  constructor({ session, driver, folder, marker, keepFolder = false }) {
    this.session = session;
    this.driver = driver;
    this.folder = folder;
    this.marker = marker;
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

  /** Ends the run (once, however often it is asked) and, unless it is kept, its folder. */
  stop() {
    this.stopped ??= this.stopOnce();
    return this.stopped;
  }

  async stopOnce() {
    this.stopping = true;
    const pid = this.pid;
    const launcherFile = `${this.pidFile}.launcher`;
    const launcher = existsSync(launcherFile) ? Number(readFileSync(launcherFile, "utf8")) : null;
    await Promise.race([this.session?.delete().catch(() => {}), bound(5000)]);
    if (this.driver) await stopProcess(this.driver.pid, "WebKitWebDriver");
    await stopProcessTree(pid, "tavo");
    // The launcher may still be writing the exit status; its folder goes only after it.
    await waitFor(
      "the launcher to finish",
      () => (alive(launcher) ? undefined : true),
      10000,
    ).catch(() => {});
    // WebKit's web and network processes can outlive a program that ended by itself, still
    // writing into the folder (its shader cache); they, and anything else started for this
    // launch, end before the folder goes.
    await stopMarked(this.marker, `the processes of ${this.folder}`);
    if (!this.keepFolder) removeFolder(this.folder);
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
  const marker = newMarker();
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
    [markerVariable]: marker,
  };
  const program = new RunningProgram({
    session: null,
    driver: null,
    folder,
    marker,
    keepFolder: options.folder !== undefined,
  });
  t.after(() => program.stop());
  const { driver, base } = await startDriver(env);
  program.driver = driver;
  await waitFor("WebKitWebDriver", async () => {
    const status = await fetch(`${base}/status`, { signal: AbortSignal.timeout(5000) });
    return (await status.json()).value.ready ? true : undefined;
  });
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
