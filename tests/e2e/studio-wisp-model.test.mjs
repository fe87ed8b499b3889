// Wisp answered by a language model in the real window: the test's chat-completions server runs
// on 127.0.0.1, "A model on this computer" is chosen in Settings with its address and a model from
// the list it reports, and a question asked in the Wisp tab is answered line by line, said to come
// from that model, and kept in a thread that names it. What the server received holds the question
// and the attached document's open text, and nothing of a Private run or of a document that was
// not attached. "Stop answering" on a model that never finishes ends the answer at once.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { randomUUID } from "node:crypto";
import { existsSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { test } from "node:test";
import { artifactsDir, repoRoot, waitFor } from "./lib/harness.mjs";
import {
  click,
  find,
  keys,
  openNewVault,
  persistentFolder,
  pressChord,
  pressKey,
  typeInto,
  waitForGone,
  waitForSelector,
  waitForValue,
} from "./lib/studio.mjs";

const serverScript = join(repoRoot, "tests/support/chat-model-server");
const backspace = "\uE003";
const shift = "\uE008";
const home = "\uE011";

// Words that must never reach the model: a Private run, and a document nobody attached.
const privateWords = "quietmarigold lanterns";
const unattachedWords = "farawaylighthouse keeper";
const openWords = "The harbour wakes before the town does.";

/** Starts the chat-completions test server on 127.0.0.1; stopped with SIGTERM after the test. */
async function startModelServer(t, record) {
  const server = spawn(serverScript, ["--port", "0", "--record", record], {
    stdio: ["ignore", "pipe", "pipe"],
  });
  let errors = "";
  server.stderr.on("data", (chunk) => (errors += chunk));
  const ended = new Promise((resolve) => server.once("exit", resolve));
  t.after(async () => {
    server.kill("SIGTERM");
    await ended;
  });
  const lines = createInterface({ input: server.stdout });
  const port = await new Promise((resolve, reject) => {
    lines.on("line", (line) => {
      const match = /^ready (\d+)$/.exec(line);
      if (match) resolve(Number(match[1]));
    });
    ended.then((code) => reject(new Error(`the model server ended (${code}): ${errors}`)));
  });
  return { port, address: `http://127.0.0.1:${port}` };
}

/** Every request the server recorded, as it received them. */
function recorded(record) {
  if (!existsSync(record)) return [];
  return readFileSync(record, "utf8")
    .split("\n")
    .filter((line) => line.trim() !== "")
    .map((line) => JSON.parse(line));
}

const chats = (record) =>
  recorded(record).filter(
    (entry) => entry.method === "POST" && entry.path === "/v1/chat/completions",
  );

function threadFiles(root) {
  const folder = join(root, ".tavo", "threads");
  return existsSync(folder) ? readdirSync(folder).filter((name) => name.endsWith(".json")) : [];
}

/** The lines of the last Wisp turn inside `scope`. */
function lastReplyLines(app, scope) {
  return app.execute(
    `const turns = document.querySelectorAll(arguments[0]);
     const last = turns[turns.length - 1];
     return last ? [...last.querySelectorAll(".wisp-turn__line")].map((p) => p.textContent) : [];`,
    `${scope} .wisp-turn[data-role="wisp"]`,
  );
}

/** Records each line count the newest answer shows, so the test sees lines arrive one by one. */
function watchArrivingLines(app, scope) {
  return app.execute(
    `const scope = arguments[0];
     window.__wispLineCounts = [];
     const observer = new MutationObserver(() => {
       const turns = document.querySelectorAll(scope + ' .wisp-turn[data-role="wisp"]');
       const last = turns[turns.length - 1];
       if (!last) return;
       const count = last.querySelectorAll(".wisp-turn__line").length;
       const seen = window.__wispLineCounts;
       if (seen[seen.length - 1] !== count) seen.push(count);
     });
     observer.observe(document.body, { childList: true, subtree: true });
     window.__wispLineObserver = observer;`,
    scope,
  );
}

function arrivedLineCounts(app) {
  return app.execute(
    `window.__wispLineObserver?.disconnect(); return window.__wispLineCounts ?? [];`,
  );
}

/** Replaces what a Settings field holds, as a writer would (select all, type). */
function fillField(app, css, text) {
  return typeInto(app, css, `${keys.control}a${keys.control}${backspace}${text}`);
}

async function openWispSettings(app) {
  await click(app, '#studio-rail button[aria-label="Settings"]');
  await click(app, "#settings-dialog #settings-tab-Wisp");
  await waitForSelector(app, "#settings-panel .wisp-settings");
}

async function closeSettings(app) {
  await click(app, '#settings-dialog button[aria-label="Close Settings"]');
  await waitForGone(app, "#settings-dialog");
}

/** Chooses `model` from the list the server reported, and saves. */
async function chooseModel(app, model) {
  const option = `#settings-panel select[name="model"] option[value="${model}"]`;
  await click(app, option);
  await waitForValue(
    app,
    `${model} chosen`,
    `return document.querySelector('#settings-panel select[name="model"]')?.value === arguments[0];`,
    [model],
  );
}

async function save(app) {
  await click(app, "#settings-panel .wisp-settings__actions button", "Save");
  await waitForSelector(
    app,
    '#settings-panel .wisp-settings__note[data-tone="info"]',
    "Saved. Wisp answers from this choice now.",
  );
}

test("Wisp answers from a model on this computer", { timeout: 300000 }, async (t) => {
  const place = persistentFolder(t);
  const record = join(place.folder, "model-requests.jsonl");
  const server = await startModelServer(t, record);
  const app = await place.start();
  const root = app.vaultFolder("Harbour");
  writeFileSync(
    join(root, "harbour.md"),
    `---\ntavo_id: doc_${randomUUID()}\n---\n\n${openWords}\n`,
  );
  writeFileSync(
    join(root, "letter.md"),
    [
      "Open words for Wisp about the tide.",
      "",
      `Secret <!--tavo:private:v1:start-->${privateWords}<!--tavo:private:v1:end--> stay here.`,
      "",
    ].join("\n"),
  );
  writeFileSync(join(root, "elsewhere.md"), `A note on the ${unattachedWords}.\n`);
  const vaultId = await openNewVault(app, root);
  const page = ".wisp-page";

  await t.test(
    "Settings: a model on this computer, chosen from the list its server reports",
    async () => {
      await openWispSettings(app);
      await click(app, '#settings-panel .wisp-settings__route[data-route="this_computer"]');
      const address = '#settings-panel input[name="address"]';
      await waitForValue(
        app,
        "the default address",
        `return document.querySelector(arguments[0])?.value === "http://127.0.0.1:11434";`,
        [address],
      );
      await fillField(app, address, server.address);
      await click(
        app,
        '#settings-panel button[aria-label="Refresh the list of models"]:not(:disabled)',
      );
      await waitForSelector(app, '#settings-panel select[name="model"] option[value="endless"]');
      await chooseModel(app, "steady");
      await click(app, "#settings-panel .wisp-settings__actions button", "Test");
      await waitForSelector(
        app,
        '#settings-panel .wisp-settings__note[data-tone="info"]',
        `steady at 127.0.0.1:${server.port} is ready.`,
      );
      await save(app);
      writeFileSync(
        join(artifactsDir, "studio-wisp-model-settings.png"),
        await app.session.screenshot(),
      );
      await closeSettings(app);
    },
  );

  await t.test("the Wisp tab answers from the model line by line and says so", async () => {
    await click(app, `#studio-rail button[data-destination="wisp"]`);
    await waitForSelector(
      app,
      `${page} [data-notice="answers-from"]`,
      "Answers come from steady on this computer",
    );
    assert.equal(await find(app, `${page} [data-notice="written-in-advance"]`), undefined);
    await click(app, `${page} .wisp-sources__add-button`);
    await click(app, `${page} .wisp-sources__offer`, "harbour");
    await waitForSelector(
      app,
      `${page} .wisp-chip:not([data-confirming]) .wisp-chip__name`,
      "harbour",
    );
    await watchArrivingLines(app, page);
    await typeInto(app, `${page} .wisp-composer__field`, `What wakes first?${keys.enter}`);
    await waitForSelector(app, `${page} .wisp-turn[data-role="wisp"][data-state="complete"]`);
    assert.deepEqual(await lastReplyLines(app, page), [
      "First line.",
      "Second line.",
      "Third line.",
    ]);
    const counts = (await arrivedLineCounts(app)).filter((count) => count > 0);
    assert.deepEqual(counts, [1, 2, 3], "the answer's lines did not arrive one by one");
    const who = await app.execute(
      `return document.querySelector(arguments[0])?.textContent;`,
      `${page} .wisp-turn[data-role="wisp"] .wisp-turn__who`,
    );
    assert.equal(who, "Wisp", "a model's answer is not marked as written in advance");
  });

  await t.test("the thread in the Vault names the model that answered", async () => {
    const thread = await waitFor("a thread file with the model's finished answer", () => {
      const files = threadFiles(root);
      if (files.length !== 1) return undefined;
      const read = JSON.parse(readFileSync(join(root, ".tavo", "threads", files[0]), "utf8"));
      return read.turns?.[1]?.outcome === "complete" ? read : undefined;
    });
    assert.deepEqual(thread.turns[1].answeredBy, {
      model: "steady",
      route: "this_computer",
      host: `127.0.0.1:${server.port}`,
    });
    assert.equal(thread.turns[0].answeredBy, undefined);
  });

  await t.test("a document with Private text is not sent; an open selection of it is", async () => {
    // As a whole source, a document holding Private writing stops the question before it is sent.
    const before = chats(record).length;
    await click(app, `${page} .wisp-sources__add-button`);
    await click(app, `${page} .wisp-sources__offer`, "letter");
    await waitForSelector(
      app,
      `${page} .wisp-chip:not([data-confirming]) .wisp-chip__name`,
      "letter",
    );
    await typeInto(app, `${page} .wisp-composer__field`, `And the letter?${keys.enter}`);
    await waitForSelector(
      app,
      `${page} .wisp-turn[data-role="wisp"][data-state="failed"] .wisp-turn__note`,
      "Wisp has not answered. It could not use letter",
    );
    assert.equal(chats(record).length, before, "a question from a Private document was sent");

    // A line of open text selected in it goes to the right panel's Wisp and is answered.
    await click(app, `#explorer [role="treeitem"][data-path="letter.md"] .explorer-row__name`);
    const tab = `section.document-tab[data-locator="${vaultId}:letter.md"]`;
    await waitForSelector(app, `${tab}[data-phase="ready"] .cm-content`);
    await click(app, `${tab} .cm-line`, "Open words");
    await pressKey(app, home);
    await pressChord(app, [shift], keys.end);
    const ask = `${tab} .selection-toolbar button[data-hands-over="true"]`;
    await click(app, ask);
    const panel = "#contextual-panel .wisp-panel";
    await waitForSelector(
      app,
      `${panel} .wisp-chip:not([data-confirming]) .wisp-chip__name`,
      "letter (line 1)",
    );
    await waitForSelector(app, `${panel} [data-notice="answers-from"]`, "Answers come from steady");
    await typeInto(app, `${panel} .wisp-composer__field`, `What is this about?${keys.enter}`);
    await waitForSelector(app, `${panel} .wisp-turn[data-role="wisp"][data-state="complete"]`);
    assert.deepEqual(await lastReplyLines(app, panel), [
      "First line.",
      "Second line.",
      "Third line.",
    ]);
  });

  await t.test("the server received the attached texts and nothing else of the Vault", async () => {
    // The questions' requests, each sent once (Settings' "Test" sent one of its own).
    const bodies = chats(record).map((entry) => JSON.parse(entry.body));
    const asking = (question) =>
      bodies.filter((body) => body.messages.at(-1)?.content === question);
    assert.equal(asking("What wakes first?").length, 1);
    assert.equal(asking("What is this about?").length, 1);
    const [tab] = asking("What wakes first?");
    const [panel] = asking("What is this about?");
    const text = (chat) => chat.messages.map((m) => `${m.role}: ${m.content}`).join("\n");
    assert.equal(tab.model, "steady");
    assert.equal(tab.stream, true);
    assert.ok(text(tab).includes(openWords), text(tab));
    assert.ok(text(panel).includes("Open words for Wisp about the tide."), text(panel));
    const all = readFileSync(record, "utf8");
    for (const word of [...privateWords.split(" "), ...unattachedWords.split(" "), "Secret"])
      assert.equal(all.includes(word), false, `the server received "${word}"`);
  });

  await t.test("Stop answering ends a model's answer that never finishes", async () => {
    await openWispSettings(app);
    await waitForSelector(app, '#settings-panel select[name="model"] option[value="endless"]');
    await chooseModel(app, "endless");
    await save(app);
    await closeSettings(app);
    await click(app, `#studio-rail button[data-destination="wisp"]`);
    await waitForSelector(
      app,
      `${page} [data-notice="answers-from"]`,
      "Answers come from endless on this computer",
    );
    // Nothing attached: the question goes alone.
    while ((await find(app, `${page} .wisp-chip__remove`)) !== undefined) {
      await click(app, `${page} .wisp-chip__remove`);
    }
    await waitForSelector(app, `${page} .wisp-sources__nothing`);
    await typeInto(app, `${page} .wisp-composer__field`, `Go on and on.${keys.enter}`);
    await waitForSelector(app, `${page} .wisp-turn[data-role="wisp"] .wisp-turn__line`, "More 1.");
    await click(app, `${page} .wisp-composer__stop`);
    await waitForSelector(
      app,
      `${page} .wisp-turn[data-role="wisp"][data-state="cancelled"] .wisp-turn__note`,
      "You stopped this answer.",
    );
    const stopped = await lastReplyLines(app, page);
    assert.equal(stopped.length, 1);
    assert.match(stopped[0], /^More 1\./);
    // The composer takes the next question at once.
    assert.equal(await find(app, `${page} .wisp-composer__stop`), undefined);
    const thread = await waitFor("the stopped answer in the thread file", () => {
      const files = threadFiles(root);
      const read = JSON.parse(readFileSync(join(root, ".tavo", "threads", files[0]), "utf8"));
      return read.turns.at(-1)?.outcome === "cancelled" ? read : undefined;
    });
    assert.equal(thread.turns.at(-1).answeredBy.model, "endless");
    // The model was told the earlier question that got an answer, oldest first, then this one.
    const asked = chats(record)
      .map((entry) => JSON.parse(entry.body))
      .find((body) => body.messages.at(-1)?.content === "Go on and on.");
    assert.deepEqual(
      asked.messages.slice(1).map((m) => [m.role, m.content]),
      [
        ["user", "What wakes first?"],
        ["assistant", "First line.\n\nSecond line.\n\nThird line."],
        ["user", "Go on and on."],
      ],
    );
  });
});
