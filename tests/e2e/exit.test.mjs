// The close handshake end to end: a close request is held back and asked about until the page
// confirms; the confirmation ends the process with exit code 0.
import assert from "node:assert/strict";
import { test } from "node:test";
import {
  bareOriginUrl,
  launchTavo,
  requestEditorExitEvent,
  testLimit,
  waitFor,
} from "./lib/harness.mjs";

async function recordExitRequests(app) {
  await app.execute(
    `window.__exitRequests = [];
     window.__TAVO_BRIDGE__.listen(arguments[0], (payload) => window.__exitRequests.push(payload));`,
    requestEditorExitEvent,
  );
}

const exitRequests = (app) => app.execute("return window.__exitRequests;");

test("a close request waits for the page's consent", testLimit, async (t) => {
  const app = await launchTavo(t);
  // A page of the program's origin without the Studio: nothing listens for the request.
  await app.session.navigate(bareOriginUrl);
  await app.waitForBridge();

  assert.deepEqual(await app.invoke("window:close"), { ok: true, value: null });
  // Held back: the window and the process are still there and still answer.
  assert.equal((await app.invoke("updates_check")).ok, true);
  assert.equal(await app.session.url(), bareOriginUrl);
  assert.equal(app.isRunning(), true);
  assert.equal(app.exitStatus(), null);

  // Every further request is held back again and asks again, with a null payload.
  await recordExitRequests(app);
  await app.invoke("window:close");
  await waitFor("one exit request", async () =>
    (await exitRequests(app)).length === 1 ? true : undefined,
  );
  await app.invoke("window:close");
  await waitFor("two exit requests", async () =>
    (await exitRequests(app)).length === 2 ? true : undefined,
  );
  assert.deepEqual(await exitRequests(app), [null, null]);
  assert.equal(app.isRunning(), true);

  // The consent ends the process with exit code 0. The answer (null) is sent before the exit,
  // but the driver may lose the session before it can pass it on.
  const confirmed = await app
    .invoke("editor_confirm_exit")
    .catch(() => ({ ok: true, value: null }));
  assert.deepEqual(confirmed, { ok: true, value: null });
  assert.equal(await app.waitForExit(), 0);
  assert.equal(app.isRunning(), false);
});
