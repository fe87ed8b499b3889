// The content policy of the Studio's page, probed inside the real page: what it refuses
// (foreign scripts, unadmitted inline scripts, eval) and what it lets the Studio do (its own
// hashed inline script, blob: workers, WebAssembly, images from the web).
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { test } from "node:test";
import { launchTavo, testLimit } from "./lib/harness.mjs";
import { startLoopbackServer } from "./lib/loopback-server.mjs";

const directiveOrder = [
  "default-src",
  "script-src",
  "worker-src",
  "frame-src",
  "style-src",
  "img-src",
  "media-src",
  "object-src",
  "frame-ancestors",
];

/** Hash sources of the inline scripts a page would run, computed independently of the program. */
function inlineScriptHashes(html) {
  const hashes = [];
  for (const [, attributes, body] of html.matchAll(/<script\b([^>]*)>([\s\S]*?)<\/script>/gi)) {
    if (/\bsrc\s*=/i.test(attributes)) continue;
    const type = /\btype\s*=\s*["']?([^"'\s>]*)/i.exec(attributes)?.[1] ?? "";
    if (!["", "module", "text/javascript", "importmap"].includes(type.toLowerCase())) continue;
    hashes.push(`'sha256-${createHash("sha256").update(body, "utf8").digest("base64")}'`);
  }
  return hashes;
}

// Adds an element that loads something and reports how it ended, with the policy violations
// it caused. A refusal is reported as an event shortly after the load fails, so a probe that
// did not load waits for that event (bounded, so a missing violation fails the test).
const loadProbe = `
  const [tag, attributes, text] = args;
  const violations = [];
  let violated;
  const violation = new Promise((done) => (violated = done));
  const onViolation = (event) => { violations.push(event.effectiveDirective); violated(); };
  document.addEventListener("securitypolicyviolation", onViolation);
  const element = document.createElement(tag);
  const loaded = new Promise((done) => {
    element.onload = () => done("loaded");
    element.onerror = () => done("error");
  });
  for (const [name, value] of Object.entries(attributes)) element.setAttribute(name, value);
  if (text !== null) element.textContent = text;
  document.head.appendChild(element);
  // An inline script runs (or is refused) while it is appended.
  const ended = text !== null ? "inline" : await loaded;
  if (ended !== "loaded") await Promise.race([violation, new Promise((done) => setTimeout(done, 5000))]);
  document.removeEventListener("securitypolicyviolation", onViolation);
  element.remove();
  return { ended, violations };
`;

test("the page policy", testLimit, async (t) => {
  const web = await startLoopbackServer(t);
  const app = await launchTavo(t);

  await t.test(
    "is sent with the page, directives in order, admitting its inline scripts",
    async () => {
      const page = await app.evaluate(`
      const response = await fetch("/index.html");
      return { type: response.headers.get("content-type"), policy: response.headers.get("content-security-policy"), html: await response.text() };`);
      assert.equal(page.ok, true);
      assert.equal(page.value.type, "text/html");
      const directives = page.value.policy.split("; ").map((d) => d.split(" "));
      assert.deepEqual(
        directives.map((d) => d[0]),
        directiveOrder,
      );
      const scriptSrc = directives[1].slice(1);
      assert.deepEqual(scriptSrc.slice(0, 3), ["'self'", "blob:", "'wasm-unsafe-eval'"]);
      assert.deepEqual(scriptSrc.slice(3), inlineScriptHashes(page.value.html));
      // Other assets carry their own type and no policy.
      const script = /<script[^>]*src="\.?([^"]+)"/.exec(page.value.html)[1];
      const asset = await app.evaluate(
        `const response = await fetch(args[0]);
       return [response.status, response.headers.get("content-type"), response.headers.get("content-security-policy")];`,
        script,
      );
      assert.deepEqual(asset, { ok: true, value: [200, "text/javascript", null] });
      const missing = await app.evaluate(`return (await fetch("/assets/no-such-file.js")).status;`);
      assert.deepEqual(missing, { ok: true, value: 404 });
    },
  );

  await t.test("ran the page's own admitted inline script", async () => {
    // The Studio paints its theme from an inline script before anything else runs.
    const theme = await app.execute("return document.documentElement.getAttribute('data-theme');");
    assert.match(theme ?? "", /^(light|dark|beige|glassy)$/);
  });

  await t.test("refuses a script from a foreign origin", async () => {
    const probe = await app.evaluate(loadProbe, "script", { src: `${web.origin}/probe.js` }, null);
    assert.equal(probe.ok, true);
    assert.equal(probe.value.ended, "error");
    assert.match(probe.value.violations.join(), /script-src/);
    assert.equal(await app.execute("return window.__foreignScriptRan === true;"), false);
    assert.equal(web.requests.includes("/probe.js"), false);
  });

  await t.test("refuses an inline script without an admitted hash, and eval", async () => {
    const probe = await app.evaluate(loadProbe, "script", {}, "window.__inlineRan = true;");
    assert.equal(probe.ok, true);
    assert.match(probe.value.violations.join(), /script-src/);
    assert.equal(await app.execute("return window.__inlineRan === true;"), false);
    const evaluated = await app.evaluate(`return eval("1 + 1");`);
    assert.equal(evaluated.ok, false);
  });

  await t.test("runs blob: workers, classic and module", async () => {
    const answer = await app.evaluate(`
      const ask = (code, options) => new Promise((done, fail) => {
        const worker = new Worker(URL.createObjectURL(new Blob([code], { type: "text/javascript" })), options);
        worker.onmessage = (event) => { worker.terminate(); done(event.data); };
        worker.onerror = (event) => fail(new Error(event.message || "worker failed"));
      });
      return [await ask("postMessage(6 * 7);"), await ask("const x = 40; postMessage(x + 2); export {};", { type: "module" })];`);
    assert.deepEqual(answer, { ok: true, value: [42, 42] });
  });

  await t.test("runs a WebAssembly module", async () => {
    // (module (func (export "add") (param i32 i32) (result i32) local.get 0 local.get 1 i32.add))
    const answer = await app.evaluate(`
      const bytes = new Uint8Array([0,97,115,109,1,0,0,0,1,7,1,96,2,127,127,1,127,3,2,1,0,7,7,1,3,97,100,100,0,0,10,9,1,7,0,32,0,32,1,106,11]);
      const { instance } = await WebAssembly.instantiate(bytes);
      return instance.exports.add(20, 22);`);
    assert.deepEqual(answer, { ok: true, value: 42 });
  });

  await t.test("loads images from the web", async () => {
    const probe = await app.evaluate(loadProbe, "img", { src: `${web.origin}/pixel.png` }, null);
    assert.deepEqual(probe, { ok: true, value: { ended: "loaded", violations: [] } });
    assert.equal(web.requests.includes("/pixel.png"), true);
  });
});
