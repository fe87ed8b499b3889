// The command bridge end to end: the update commands through the real dispatcher, and the
// refusal of every caller that is not the program's own top-level page.
import assert from "node:assert/strict";
import { test } from "node:test";
import { launchTavo, refusedCallText, studioUrl, testLimit } from "./lib/harness.mjs";
import { startLoopbackServer } from "./lib/loopback-server.mjs";

const notOfferedText = "This build of TAVO does not receive updates.";

// Calls the native channel directly, the way code without the bridge object could: once with a
// guessed token and once with none. Both must be refused before reaching any command.
const forgedCalls = `
  const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.tavo;
  const attempt = async (message) => {
    try { return { answered: await channel.postMessage(message) }; }
    catch (error) { return { refused: error.message }; }
  };
  return {
    bridge: typeof window.__TAVO_BRIDGE__,
    channel: typeof channel,
    guessed: await attempt(JSON.stringify({ token: "0".repeat(64), command: args[0], args: args[1] })),
    none: await attempt(JSON.stringify({ command: args[0], args: args[1] })),
  };
`;

test("the command bridge", testLimit, async (t) => {
  const web = await startLoopbackServer(t);
  const app = await launchTavo(t);

  await t.test("answers updates_check with the notOffered status, identically twice", async () => {
    const first = await app.invoke("updates_check");
    const second = await app.invoke("updates_check");
    assert.deepEqual(first, {
      ok: true,
      value: {
        state: "unavailable",
        currentVersion: "0.1.0",
        problem: "notOffered",
        message: notOfferedText,
      },
    });
    assert.deepEqual(second, first);
    // The driver does not keep key order, so the order is read inside the page.
    const keys = await app.evaluate(
      `return Object.keys(await window.__TAVO_BRIDGE__.invoke("updates_check", {}));`,
    );
    assert.deepEqual(keys, { ok: true, value: ["state", "currentVersion", "problem", "message"] });
  });

  await t.test("rejects updates_install with its text", async () => {
    assert.deepEqual(await app.invoke("updates_install"), { ok: false, error: notOfferedText });
  });

  await t.test("refuses a sandboxed frame, which reaches nothing", async () => {
    await app.execute(`
      const frame = document.createElement("iframe");
      frame.id = "sealed";
      frame.setAttribute("sandbox", "allow-scripts");
      frame.srcdoc = "<p>sealed</p>";
      document.body.appendChild(frame);`);
    const frame = await app.session.findElement("#sealed");
    await app.session.switchToFrame(frame);
    const confirm = await app.evaluate(forgedCalls, "editor_confirm_exit", {});
    const resize = await app.evaluate(forgedCalls, "window:set_size", { width: 1000, height: 700 });
    await app.session.switchToParentFrame();

    for (const outcome of [confirm, resize]) {
      assert.equal(outcome.ok, true);
      assert.equal(outcome.value.bridge, "undefined");
      assert.equal(outcome.value.channel, "object");
      assert.deepEqual(outcome.value.guessed, { refused: refusedCallText });
      assert.deepEqual(outcome.value.none, { refused: refusedCallText });
    }
    // Nothing happened: the process runs on, the window kept its size, the page still works.
    assert.equal(app.isRunning(), true);
    assert.equal(app.exitStatus(), null);
    assert.deepEqual(await app.invoke("window:inner_size"), {
      ok: true,
      value: { width: 1280, height: 800 },
    });
    assert.equal((await app.invoke("updates_check")).ok, true);
  });

  await t.test("gives a foreign top-level page no bridge and refuses its calls", async () => {
    await app.session.navigate(`${web.origin}/page.html`);
    const outcome = await app.evaluate(forgedCalls, "editor_confirm_exit", {});
    assert.equal(outcome.ok, true);
    assert.equal(outcome.value.bridge, "undefined");
    assert.deepEqual(outcome.value.guessed, { refused: refusedCallText });
    assert.equal(app.isRunning(), true);

    await app.session.navigate(studioUrl);
    await app.waitForBridge();
    assert.equal((await app.invoke("updates_check")).ok, true);
  });
});
