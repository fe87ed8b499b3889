// Python code blocks in the real window: the interpreter starts in its sealed frame from the
// Studio's own files and prints; fetch from Python is refused with the sandbox's sentence; and a
// block that tries every way it has to reach a server on the loopback address (the js module's
// fetch and XMLHttpRequest, the interpreter's own fetch helpers, urllib) reaches nothing; a block
// that never ends is stopped at its time limit, and no frame outlives its run.
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { waitFor } from "./lib/harness.mjs";
import { startLoopbackServer } from "./lib/loopback-server.mjs";
import {
  click,
  openNewVault,
  persistentFolder,
  waitForSelector,
  waitForValue,
} from "./lib/studio.mjs";

const elementKey = "element-6066-11e4-a52e-4f735466cecf";
const refused = "This capability is unavailable in code blocks.";
/** The interpreter takes several seconds to start here; these are bounds, not expectations. */
const runLimit = 90000;
const testLimit = { timeout: 420000 };

function fence(...lines) {
  return ["```python", ...lines, "```", ""];
}

function documentText(origin) {
  return [
    "# Python",
    "",
    ...fence("print(1+1)"),
    ...fence("from js import fetch", `fetch("${origin}/probe.js")`),
    ...fence(
      "import urllib.request",
      "from js import XMLHttpRequest, fetch",
      "from pyodide.http import open_url, pyfetch",
      `url = "${origin}/pixel.png"`,
      "outcomes = []",
      "async def attempt(name, action):",
      "    try:",
      "        result = action()",
      "        if hasattr(result, '__await__'):",
      "            await result",
      "        outcomes.append(name + ' reached')",
      "    except Exception:",
      "        outcomes.append(name + ' refused')",
      "await attempt('fetch', lambda: fetch(url))",
      "await attempt('pyfetch', lambda: pyfetch(url))",
      "await attempt('open_url', lambda: open_url(url))",
      "await attempt('XMLHttpRequest', lambda: XMLHttpRequest.new())",
      "await attempt('urllib', lambda: urllib.request.urlopen(url, timeout=1))",
      "print(', '.join(outcomes))",
    ),
    ...fence("while True:", "    pass"),
    "The end.",
    "",
  ].join("\n");
}

/**
 * The page-side finder of the Python block whose code contains `key`. A block far down the
 * document is drawn only once it scrolls near the view, so the editor is scrolled towards the
 * end while it is missing.
 */
const findBlock = `const [tab, key] = arguments;
  const block = [...document.querySelectorAll(tab + ' .code-block[data-language="python"]')].find(
    (candidate) => candidate.querySelector(".code-block__code")?.textContent.includes(key));
  if (!block) {
    const scroller = document.querySelector(tab + " .cm-scroller");
    if (scroller) scroller.scrollTop += scroller.clientHeight / 2;
  }`;

/** Clicks the Run button of the block whose code contains `key` with a real pointer click. */
async function runBlock(app, tab, key) {
  await waitFor(`a click on the Run button of the block with ${key}`, async () => {
    const button = await app.execute(
      `${findBlock}
       const button = block && block.querySelector(".code-block__run");
       if (!button || button.textContent !== "Run" || button.disabled) return null;
       button.scrollIntoView({ block: "center" });
       return button;`,
      tab,
      key,
    );
    if (!button || !button[elementKey]) return undefined;
    await app.session.command("POST", `/element/${button[elementKey]}/click`, {});
    return true;
  });
}

/** The output of the block whose code contains `key` once its run has settled. */
function settledOutput(app, tab, key) {
  return waitForValue(
    app,
    `the output of the block with ${key}`,
    `${findBlock}
     const output = block && block.querySelector(".code-output");
     const button = block && block.querySelector(".code-block__run");
     if (!output || output.hidden || !button || button.textContent !== "Run") return null;
     return {
       kind: output.dataset.kind,
       label: output.querySelector(".code-output__name")?.textContent,
       text: output.querySelector(".code-output__text")?.textContent,
     };`,
    [tab, key],
    runLimit,
  );
}

test("Python code blocks", testLimit, async (t) => {
  const server = await startLoopbackServer(t);
  const place = persistentFolder(t);
  const app = await place.start();
  const root = app.vaultFolder("Python");
  writeFileSync(join(root, "python.md"), documentText(server.origin));
  const vaultId = await openNewVault(app, root);
  await click(app, `#explorer [role="treeitem"][data-path="python.md"] .explorer-row__name`);
  const tab = `section.document-tab[data-locator="${vaultId}:python.md"]`;
  await waitForSelector(app, `${tab}[data-phase="ready"] .cm-content`);
  const firstRun = `${tab} .code-block[data-language="python"] .code-block__run`;
  await waitForSelector(app, firstRun);

  await t.test("offers Run with its title and prints", async () => {
    const title = await app.execute(`return document.querySelector(arguments[0]).title;`, firstRun);
    assert.equal(title, "Run in an isolated environment");
    await runBlock(app, tab, "print(1+1)");
    const output = await settledOutput(app, tab, "print(1+1)");
    assert.deepEqual(output, { kind: "text", label: "Output", text: "2\n" });
  });

  await t.test("refuses a call to fetch", async () => {
    await runBlock(app, tab, "from js import fetch\n");
    const output = await settledOutput(app, tab, "from js import fetch\n");
    assert.equal(output.kind, "error", output.text);
    assert.equal(output.label, "Error");
    assert.ok(output.text.includes(refused), output.text);
  });

  await t.test("reaches nothing on the loopback address", async () => {
    await runBlock(app, tab, "outcomes = []");
    const output = await settledOutput(app, tab, "outcomes = []");
    assert.deepEqual(output, {
      kind: "text",
      label: "Output",
      text: "fetch refused, pyfetch refused, open_url refused, XMLHttpRequest refused, urllib refused\n",
    });
    assert.deepEqual(server.requests, []);
  });

  await t.test("stops a block that never ends at its time limit", async () => {
    await runBlock(app, tab, "while True:");
    const output = await settledOutput(app, tab, "while True:");
    assert.deepEqual(output, {
      kind: "error",
      label: "Error",
      text: "Run stopped after reaching the time limit.",
    });
  });

  await t.test("leaves no sandbox frame behind", async () => {
    await waitForValue(
      app,
      "every Python frame removed",
      `return document.querySelectorAll("iframe.sealed-frame").length === 0;`,
    );
  });
});
