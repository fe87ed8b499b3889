// Driving the Studio as a writer would: clicking its buttons and typing through WebKitWebDriver
// (real input events, not scripted state changes), waiting for what the page shows, and
// restarting the program in the same data home to see what it kept.
import { execFile } from "node:child_process";
import { mkdirSync, mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { launchTavo, removeFolder, waitFor } from "./harness.mjs";

const run = promisify(execFile);

/** The key WebDriver names an element reference by. */
const elementKey = "element-6066-11e4-a52e-4f735466cecf";

/** The localStorage record every Studio feature keeps its settings in. */
export const preferencesKey = "tavo.desktop.preferences.v1";

/**
 * A folder that outlives one run of the program, so a test can start the program again with the
 * same data home and Vaults (`place.start()`); the programs started there are stopped and the
 * folder removed after the test. Disk-backed (not tmpfs), so the Trash works.
 */
export function persistentFolder(t) {
  const folder = mkdtempSync(join(tmpdir(), "tavo-e2e-studio-"));
  // GTK's settings come from a key file of the test's own: the folder picker starts in the
  // working folder rather than among recent files (where a typed location is not accepted),
  // and nothing tries to reach a dconf service the display does not have.
  const settings = join(folder, "config", "glib-2.0", "settings");
  mkdirSync(settings, { recursive: true });
  writeFileSync(join(settings, "keyfile"), "[org/gtk/settings/file-chooser]\nstartup-mode='cwd'\n");
  const started = [];
  t.after(async () => {
    // Every run must have ended before its folder goes, whatever order the hooks run in.
    for (const app of started) await app.stop();
    removeFolder(folder);
  });
  return {
    folder,
    dataHome: join(folder, "data"),
    vaults: join(folder, "vaults"),
    async start() {
      const app = await startStudio(t, { folder, env: { GSETTINGS_BACKEND: "keyfile" } });
      started.push(app);
      return app;
    },
  };
}

/** Starts the program and waits until the Studio has painted its rail. */
export async function startStudio(t, options = {}) {
  const app = await launchTavo(t, options);
  await waitForSelector(app, "#studio-rail");
  return app;
}

/** The first element matching `css` (optionally whose text contains `text`), or undefined. */
export async function find(app, css, text) {
  const found = await app.execute(
    `const [css, text] = arguments;
     return [...document.querySelectorAll(css)].find(
       (e) => text === null || (e.textContent ?? "").includes(text)) ?? null;`,
    css,
    text ?? null,
  );
  return found && found[elementKey] ? found : undefined;
}

export function waitForSelector(app, css, text, limitMs) {
  return waitFor(text ? `${css} showing "${text}"` : css, () => find(app, css, text), limitMs);
}

export function waitForGone(app, css, limitMs) {
  return waitFor(
    `${css} to go`,
    async () => ((await find(app, css)) === undefined ? true : undefined),
    limitMs,
  );
}

/**
 * Waits for an element, then clicks it with a real pointer click. A click that lands on something
 * else (a popup still moving into place) is tried again until the element is really there.
 */
export async function click(app, css, text) {
  return waitFor(`a click on ${css}${text ? ` "${text}"` : ""}`, async () => {
    const element = await find(app, css, text);
    if (element === undefined) return undefined;
    await app.session.command("POST", `/element/${element[elementKey]}/click`, {});
    return element;
  });
}

/** Types into an element the way a keyboard would (focus, then key events). */
export async function typeInto(app, css, keys) {
  const element = await waitForSelector(app, css);
  await app.session.command("POST", `/element/${element[elementKey]}/value`, { text: keys });
}

/** WebDriver's code points for the keys the tests press. */
export const keys = { escape: "\uE00C", enter: "\uE007", end: "\uE010", control: "\uE009" };

/** Presses and releases one key on whatever has the focus. */
export function pressKey(app, key) {
  return pressChord(app, [], key);
}

/** Holds the modifiers down, presses the key, then lets go of all, on whatever has the focus. */
export async function pressChord(app, modifiers, key) {
  const down = [...modifiers, key].map((value) => ({ type: "keyDown", value }));
  const up = [key, ...modifiers.toReversed()].map((value) => ({ type: "keyUp", value }));
  await app.session.command("POST", "/actions", {
    actions: [{ type: "key", id: "keyboard", actions: [...down, ...up] }],
  });
  await app.session.command("DELETE", "/actions");
}

/**
 * Waits until the page has drawn what its document now says: no animation running, then two
 * animation frames (a frame under the virtual display can take most of a second).
 */
export async function paintSettled(app) {
  await waitForValue(
    app,
    "animations to finish",
    `return document.getAnimations().every((a) => a.playState !== "running");`,
  );
  const drawn = await app.evaluate(
    `await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));`,
  );
  if (!drawn.ok) throw new Error(`the page did not draw: ${drawn.error}`);
}

/** Polls a page expression until it is truthy and returns it. */
export function waitForValue(app, what, body, args = [], limitMs) {
  return waitFor(what, async () => (await app.execute(body, ...args)) || undefined, limitMs);
}

/** The preferences record as the page has stored it. */
export async function storedPreferences(app) {
  const text = await app.execute(`return localStorage.getItem(arguments[0]);`, preferencesKey);
  return text === null ? null : JSON.parse(text);
}

/**
 * Makes `root` a Vault through the program's own command (the core writes its records), then
 * lets the Studio open it the way it reopens a returning writer's last Vault: remembered in the
 * preferences record, picked up when the page loads. Returns the Vault's id.
 */
export async function openNewVault(app, root) {
  const created = await app.invoke("vault_create", { root, knownRoots: [] });
  if (!created.ok) throw new Error(`vault_create failed: ${JSON.stringify(created.error)}`);
  const { vaultId } = created.value.descriptor;
  const closed = await app.invoke("vault_close", { vaultId });
  if (!closed.ok) throw new Error(`vault_close failed: ${JSON.stringify(closed.error)}`);
  await app.execute(
    `const [key, root] = arguments;
     const record = JSON.parse(localStorage.getItem(key) ?? '{"version":1}');
     record.version = 1;
     record.lastVault = { root };
     localStorage.setItem(key, JSON.stringify(record));`,
    preferencesKey,
    root,
  );
  await app.session.navigate("tavo://localhost/index.html");
  await app.waitForBridge();
  await waitForSelector(app, "#studio-rail");
  await waitForSelector(
    app,
    `#vault-chooser .vault-chooser__name[data-vault-name]:not([data-vault-name=""])`,
  );
  return vaultId;
}

// Bounded: `windowfocus --sync` waits for the focus to arrive, which a display without a window
// manager may never grant; the caller's own deadline then decides, not a hung child.
const xdotool = async (...args) =>
  (await run("xdotool", args, { timeout: 30000, killSignal: "SIGKILL" })).stdout.trim();

/** The visible top-level windows titled "TAVO" (the main window and any dialog over it). */
async function tavoWindows() {
  const out = await xdotool("search", "--onlyvisible", "--name", "^TAVO$").catch(() => "");
  return out === "" ? [] : out.split("\n");
}

/**
 * Clicks what opens the system folder picker, then answers the real GTK dialog the way a
 * person at the keyboard would: the location field (Ctrl+L), the folder's path, Enter.
 */
export async function chooseFolderInPicker(app, folder, opener) {
  const before = await tavoWindows();
  await opener();
  const dialog = await waitFor("the folder picker", async () => {
    const added = (await tavoWindows()).filter((id) => !before.includes(id));
    return added.length === 1 ? added[0] : undefined;
  });
  await xdotool("windowfocus", "--sync", dialog);
  await xdotool("key", "--clearmodifiers", "ctrl+l");
  await xdotool("type", "--delay", "10", folder);
  await xdotool("key", "Return");
  await waitFor("the folder picker to close", async () =>
    (await tavoWindows()).includes(dialog) ? undefined : true,
  );
}
