// The main window as it comes up: its title, size, minimum size, what its page may call, and
// a screenshot kept as a test artefact.
import assert from "node:assert/strict";
import { mkdirSync, readdirSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { artifactsDir, launchTavo, testLimit, waitFor } from "./lib/harness.mjs";
import { captureWindow, windowsNamed } from "./lib/x11-capture.mjs";

/** The top-level window named "TAVO" as the display server sees it (GTK's small leader
 * window carries the same name). */
async function nativeWindow() {
  const windows = (await windowsNamed("TAVO")).filter((w) => w.width > 100);
  assert.equal(windows.length, 1, JSON.stringify(windows));
  return windows[0];
}

async function pageSize(app) {
  return app.execute("return { width: window.innerWidth, height: window.innerHeight };");
}

async function settledRect(app, previous) {
  return waitFor("the window to take its new size", async () => {
    const rect = await app.session.windowRect();
    return rect.width !== previous.width || rect.height !== previous.height ? rect : undefined;
  });
}

function pngSize(bytes) {
  assert.equal(bytes.subarray(1, 4).toString("latin1"), "PNG");
  return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20) };
}

function foldersNamed(root, name) {
  let found = [];
  let entries = [];
  try {
    entries = readdirSync(root);
  } catch {
    return found;
  }
  for (const entry of entries) {
    const path = join(root, entry);
    if (!statSync(path).isDirectory()) continue;
    if (entry === name) found.push(path);
    found = found.concat(foldersNamed(path, name));
  }
  return found;
}

test("the main window", testLimit, async (t) => {
  const app = await launchTavo(t);

  await t.test("comes up titled TAVO at 1280 × 800", async () => {
    assert.equal(await app.session.title(), "TAVO");
    assert.deepEqual(await app.invoke("window:title"), { ok: true, value: "TAVO" });
    const native = await nativeWindow();
    assert.deepEqual({ width: native.width, height: native.height }, { width: 1280, height: 800 });
    const rect = await app.session.windowRect();
    assert.deepEqual({ width: rect.width, height: rect.height }, { width: 1280, height: 800 });
    assert.deepEqual(await pageSize(app), { width: 1280, height: 800 });
    assert.deepEqual(await app.invoke("window:scale_factor"), { ok: true, value: 1 });
    assert.deepEqual(await app.invoke("window:inner_size"), {
      ok: true,
      value: { width: 1280, height: 800 },
    });
    assert.deepEqual(await app.invoke("window:is_maximized"), { ok: true, value: false });
    assert.deepEqual(await app.invoke("window:is_fullscreen"), { ok: true, value: false });
  });

  await t.test("draws the Studio (screenshots kept as artefacts)", async () => {
    mkdirSync(artifactsDir, { recursive: true });
    const shot = await app.session.screenshot();
    writeFileSync(join(artifactsDir, "main-window.png"), shot);
    assert.deepEqual(pngSize(shot), { width: 1280, height: 800 });
    // What the display server shows in the window: not a blank or black rectangle.
    const screen = await captureWindow((await nativeWindow()).id);
    writeFileSync(join(artifactsDir, "main-window-x11.png"), screen.png);
    assert.deepEqual({ width: screen.width, height: screen.height }, { width: 1280, height: 800 });
    assert.ok(screen.colours > 10, `only ${screen.colours} colours on screen`);
  });

  await t.test("did not create the application data folder at start-up", () => {
    assert.deepEqual(foldersNamed(app.dataHome, "tavo"), []);
  });

  await t.test("cannot be resized below 960 × 600", async () => {
    // A resize above the minimum is carried out as asked, so the clamp below is real.
    await app.session.setWindowRect({ width: 1100, height: 700 });
    let rect = await settledRect(app, { width: 1280, height: 800 });
    assert.deepEqual({ width: rect.width, height: rect.height }, { width: 1100, height: 700 });

    await app.session.setWindowRect({ width: 800, height: 500 });
    rect = await settledRect(app, rect);
    assert.deepEqual({ width: rect.width, height: rect.height }, { width: 960, height: 600 });
    assert.deepEqual(await pageSize(app), { width: 960, height: 600 });

    // The page's own size request is clamped the same way.
    assert.deepEqual(await app.invoke("window:set_size", { width: 1000, height: 700 }), {
      ok: true,
      value: null,
    });
    rect = await settledRect(app, rect);
    assert.deepEqual(await app.invoke("window:set_size", { width: 640, height: 480 }), {
      ok: true,
      value: null,
    });
    rect = await settledRect(app, rect);
    assert.deepEqual({ width: rect.width, height: rect.height }, { width: 960, height: 600 });
  });

  await t.test("refuses bad arguments to window operations", async () => {
    const cases = [
      ["window:set_size", { width: 0, height: 700 }, "width"],
      ["window:set_size", { width: 900 }, "height"],
      ["window:set_fullscreen", { fullscreen: "yes" }, "fullscreen"],
      ["window:set_min_size", { size: [960, 600] }, "size"],
      ["window:start_resize_dragging", { direction: "Up" }, "direction"],
    ];
    for (const [command, args, argument] of cases) {
      const answer = await app.invoke(command, args);
      assert.equal(answer.ok, false, command);
      assert.match(answer.error, new RegExp(`argument ${argument} of ${command}`));
    }
  });

  await t.test("reaches only the granted built-ins and the program's commands", async () => {
    for (const command of [
      "window:set_title",
      "window:set_always_on_top",
      "window:destroy",
      "dialog:open",
      "opener:open_url",
      "updater:check",
      "shell:execute",
      "Updates_check",
    ]) {
      assert.deepEqual(await app.invoke(command), {
        ok: false,
        error: `The command ${command} was not found.`,
      });
    }
  });
});
