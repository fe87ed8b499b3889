// JavaScript and TypeScript blocks in the real window: each run gets a fresh engine in its own
// worker, a loop is stopped at the time limit while the page keeps answering, a promise that
// never settles says so, a block reaches no network and no native bridge, and a TypeScript
// block with type annotations runs.
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { join } from "node:path";
import { test } from "node:test";
import { testLimit, waitFor } from "./lib/harness.mjs";
import {
  click,
  keys,
  openNewVault,
  persistentFolder,
  pressKey,
  typeInto,
  waitForSelector,
  waitForValue,
} from "./lib/studio.mjs";

/** WebDriver's Alt key; a modifier key in typed text is pressed by its first use, released by its next. */
const alt = "\uE00A";
const stale = "Source changed — run again";
const timeLimit = "Run stopped after reaching the time limit.";
const promisePending = "This promise did not finish. The sandbox has no network or timers.";

/** A loopback server that records every connection made to it, HTTP or WebSocket alike. */
async function startListeningServer(t) {
  const connections = [];
  const server = createServer((request, response) => {
    connections.push(`request ${request.url}`);
    response.writeHead(200, { "access-control-allow-origin": "*" }).end("reached");
  });
  server.on("connection", () => connections.push("connection"));
  server.on("upgrade", (request, socket) => {
    connections.push(`upgrade ${request.url}`);
    socket.destroy();
  });
  await new Promise((done) => server.listen(0, "127.0.0.1", done));
  t.after(() => new Promise((done) => server.close(done)));
  return { port: server.address().port, connections };
}

function documentText(port) {
  const http = `http://127.0.0.1:${port}`;
  return [
    "# Scripts",
    "",
    "```js",
    "return 42",
    "```",
    "",
    "```javascript",
    "while (true) {}",
    "```",
    "",
    "After the loop.",
    "",
    "```mjs",
    "new Promise(() => {})",
    "```",
    "",
    "```cjs",
    "const outcomes = [];",
    "async function attempt(name, action) {",
    "  try { await action(); outcomes.push({ attempt: name, outcome: 'reached' }); }",
    "  catch (error) { outcomes.push({ attempt: name, outcome: String(error && error.message) }); }",
    "}",
    "(async () => {",
    `  await attempt("fetch", () => fetch("${http}/fetch"));`,
    `  await attempt("XMLHttpRequest", () => { const r = new XMLHttpRequest(); r.open("GET", "${http}/xhr"); r.send(); });`,
    `  await attempt("WebSocket", () => new WebSocket("ws://127.0.0.1:${port}/socket"));`,
    `  await attempt("import", () => import("${http}/module.js"));`,
    "  await attempt('native bridge', () => window.webkit.messageHandlers.tavo.postMessage({ command: 'vault_list' }));",
    "  await attempt('global bridge', () => globalThis.webkit.messageHandlers.tavo.postMessage({}));",
    "  return outcomes;",
    "})()",
    "```",
    "",
    "```ts",
    "interface Row { name: string; count: number }",
    "const rows: Row[] = [{ name: 'typed', count: 2 as number }];",
    "rows",
    "```",
    "",
    "The end.",
    "",
  ].join("\n");
}

/** The block's drawn output: its heading, its texts and its table, as the writer sees them. */
const readOutput = `
  const output = document.querySelector(arguments[0]);
  if (output === null || output.hidden) return null;
  const texts = (css) => [...output.querySelectorAll(css)].map((e) => e.textContent);
  const table = output.querySelector("table");
  return {
    name: output.querySelector(".code-output__name")?.textContent ?? null,
    text: texts(".code-output__text"),
    stale: texts(".code-output__stale"),
    buttons: texts(".code-block__button"),
    header: table === null ? null : [...table.tHead.rows[0].cells].map((cell) => cell.textContent),
    rows: table === null ? null : [...table.tBodies[0].rows].map((row) => [...row.cells].map((cell) => cell.textContent)),
  };`;

/**
 * Brings a block into view. The editor draws only what is near the viewport, so it scrolls the
 * document a little at a time until the block exists, then centres it.
 */
function reveal(app, tab, block) {
  return waitForValue(
    app,
    `${block} in view`,
    `const [block, contentCss] = arguments;
     const found = document.querySelector(block);
     if (found !== null) {
       found.scrollIntoView({ block: "center" });
       return true;
     }
     let scroller = document.querySelector(contentCss);
     const scrolls = (e) =>
       e.scrollHeight > e.clientHeight + 1 && /auto|scroll/.test(getComputedStyle(e).overflowY);
     while (scroller !== null && !scrolls(scroller)) {
       scroller = scroller.parentElement;
     }
     scroller ??= document.scrollingElement;
     const atEnd = scroller.scrollTop + scroller.clientHeight >= scroller.scrollHeight - 1;
     scroller.scrollTop = atEnd ? 0 : scroller.scrollTop + scroller.clientHeight / 2;
     return false;`,
    [block, `${tab} .cm-content`],
  );
}

/** Runs a block and waits until the run has settled and its output is drawn. */
async function runBlock(app, tab, block) {
  await reveal(app, tab, block);
  await click(app, `${block} .code-block__run`, "Run");
  return waitForValue(
    app,
    `the output of ${block}`,
    `const read = () => { ${readOutput} };
     const running = document.querySelector(arguments[1])?.dataset.state === "running";
     return running ? null : read();`,
    [`${block} .code-output`, `${block} .code-block__run`],
    60000,
  );
}

async function switchView(app, tab, key, mode) {
  await typeInto(app, `${tab} .cm-content`, `${keys.control}${alt}${key}${alt}${keys.control}`);
  await waitForSelector(app, `${tab} .cm-editor.surface--${mode}`);
}

test("JavaScript and TypeScript code blocks", testLimit, async (t) => {
  const server = await startListeningServer(t);
  const place = persistentFolder(t);
  const app = await place.start();
  const root = app.vaultFolder("Scripts");
  writeFileSync(join(root, "scripts.md"), documentText(server.port));
  const vaultId = await openNewVault(app, root);
  await click(app, `#explorer [role="treeitem"][data-path="scripts.md"] .explorer-row__name`);
  const tab = `section.document-tab[data-locator="${vaultId}:scripts.md"]`;
  await waitForSelector(app, `${tab}[data-phase="ready"] .cm-content`);
  const block = (token) => `${tab} .code-block[data-language="${token}"]`;

  await t.test("offers a run in an isolated environment for both languages", async () => {
    for (const token of ["ts", "js"]) {
      await reveal(app, tab, block(token));
      const title = await waitForValue(
        app,
        `the Run button of ${token}`,
        `return document.querySelector(arguments[0])?.title;`,
        [`${block(token)} .code-block__run`],
      );
      assert.equal(title, "Run in an isolated environment");
    }
  });

  await t.test("shows the value of a top-level return", async () => {
    const shown = await runBlock(app, tab, block("js"));
    assert.equal(shown.name, "Output");
    assert.deepEqual(shown.text, ["42"]);
  });

  await t.test("stops an endless loop while the document keeps taking input", async () => {
    const loop = block("javascript");
    await reveal(app, tab, loop);
    await click(app, `${loop} .code-block__run`, "Run");
    await typeInto(
      app,
      `${tab} .cm-content`,
      `${keys.control}${keys.end}${keys.control}Still typing`,
    );
    await waitForSelector(app, `${tab} .cm-line`, "Still typing");
    await reveal(app, tab, loop);
    const shown = await waitForValue(
      app,
      "the loop stopped",
      `const read = () => { ${readOutput} };
       const output = read();
       return output !== null && output.name === "Error" ? output : null;`,
      [`${loop} .code-output`],
      60000,
    );
    assert.deepEqual(shown.text, [timeLimit]);
  });

  await t.test("says when a promise never settles", async () => {
    const shown = await runBlock(app, tab, block("mjs"));
    assert.equal(shown.name, "Error");
    assert.deepEqual(shown.text, [promisePending]);
  });

  await t.test("reaches neither the network nor the native bridge", async () => {
    const shown = await runBlock(app, tab, block("cjs"));
    assert.equal(shown.name, "Output", JSON.stringify(shown));
    assert.deepEqual(shown.header, ["attempt", "outcome"]);
    assert.deepEqual(
      shown.rows.map(([attempt]) => attempt),
      ["fetch", "XMLHttpRequest", "WebSocket", "import", "native bridge", "global bridge"],
    );
    for (const [attempt, outcome] of shown.rows) {
      assert.notEqual(outcome, "reached", `${attempt} reached its target`);
      assert.notEqual(outcome, "", `${attempt} gave no reason`);
    }
    // The server answers when asked from outside the sandbox; the block's attempts came first.
    const answer = await fetch(`http://127.0.0.1:${server.port}/control`);
    assert.equal(await answer.text(), "reached");
    const seen = await waitFor("the control request", () =>
      server.connections.includes("request /control") ? [...server.connections] : undefined,
    );
    assert.deepEqual(seen, ["connection", "request /control"]);
  });

  await t.test("runs a typed block and marks its table stale after an edit", async () => {
    const typed = block("ts");
    const shown = await runBlock(app, tab, typed);
    assert.equal(shown.name, "Output", JSON.stringify(shown));
    assert.deepEqual(shown.header, ["name", "count"]);
    assert.deepEqual(shown.rows, [["typed", "2"]]);
    assert.ok(shown.buttons.includes("Create table"), JSON.stringify(shown.buttons));
    assert.deepEqual(shown.stale, []);

    await switchView(app, tab, "s", "source");
    await click(app, `${tab} .cm-line`, "interface Row {");
    await pressKey(app, keys.end);
    await pressKey(app, ";");
    await waitForSelector(app, `${tab} .cm-line`, "count: number };");
    await switchView(app, tab, "c", "continuous");
    await reveal(app, tab, typed);
    await waitForSelector(app, `${typed} .code-output__stale`, stale);
    const after = await app.execute(
      `const read = () => { ${readOutput} }; return read();`,
      `${typed} .code-output`,
    );
    assert.deepEqual(after.rows, [["typed", "2"]]);
    assert.ok(!after.buttons.includes("Create table"), JSON.stringify(after.buttons));
  });
});
