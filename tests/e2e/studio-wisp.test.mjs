// Wisp in the real window against the real core: a question asked in the Wisp tab is answered
// line by line and kept as a thread file in the Vault, and the conversation is resumed after a
// restart; a Wisp block keeps its thread in the document through saving and reopening; a selection
// goes to the right panel's Wisp with Ask, while one that touches Private text never does.
import assert from "node:assert/strict";
import { randomUUID } from "node:crypto";
import { existsSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { testLimit, waitFor } from "./lib/harness.mjs";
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

/** WebDriver's code points for the keys these tests press besides the shared ones. */
const shift = "\uE008";
const home = "\uE011";

const openings = [
  "There's something alive in that. Let's find where it actually starts.",
  "Good — that's a real thought, not a finished one. Which is where the work is.",
  "I can see the shape of it. What's underneath is more interesting than what's on top.",
  "That's worth staying with. Most people move on too fast from exactly this.",
];
const hesitation = "Read what you just wrote back to yourself. Notice which word you hesitated on.";
const questions = [
  "What would change if the opposite were true?",
  "Which part of that would you defend hardest — and why that part?",
  "Say it again in one sentence, without any of the safe words.",
  "What's the version of this you haven't written down because it felt too obvious?",
  "Who would disagree with you, and what would they be right about?",
];

/** The local responder's reply to a question asked with text: opening, hesitation, question. */
function assertReply(lines) {
  assert.equal(lines.length, 3, `reply lines: ${JSON.stringify(lines)}`);
  assert.ok(openings.includes(lines[0]), lines[0]);
  assert.equal(lines[1], hesitation);
  assert.ok(questions.includes(lines[2]), lines[2]);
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

/**
 * Records how many lines the newest Wisp answer inside `scope` shows each time the page changes
 * it, so a test can tell the lines arrived one after another rather than all at once.
 */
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

async function arrivedLineCounts(app) {
  return app.execute(
    `window.__wispLineObserver?.disconnect(); return window.__wispLineCounts ?? [];`,
  );
}

function threadFiles(root) {
  const folder = join(root, ".tavo", "threads");
  return existsSync(folder) ? readdirSync(folder).filter((name) => name.endsWith(".json")) : [];
}

async function openWispTab(app) {
  await click(app, `#studio-rail button[data-destination="wisp"]`);
  await waitForSelector(app, `.wisp-page .wisp-composer__field`);
}

test("the Wisp tab answers, keeps the thread in the Vault and resumes it", testLimit, async (t) => {
  const place = persistentFolder(t);
  let app = await place.start();
  const root = app.vaultFolder("Notebook");
  writeFileSync(
    join(root, "ideas.md"),
    `---\ntavo_id: doc_${randomUUID()}\n---\n\nA first idea.\n`,
  );
  await openNewVault(app, root);
  await openWispTab(app);
  const page = ".wisp-page";
  const question = "Where does this chapter really begin?";
  let shownLines;

  await t.test("answers a question line by line, marked as written in advance", async () => {
    await waitForSelector(app, `${page} .wisp-notice[data-notice="written-in-advance"]`);
    await watchArrivingLines(app, page);
    await typeInto(app, `${page} .wisp-composer__field`, `${question}${keys.enter}`);
    await waitForSelector(app, `${page} .wisp-turn[data-role="you"]`, question);
    await waitForSelector(app, `${page} .wisp-turn[data-role="wisp"][data-state="complete"]`);
    shownLines = await lastReplyLines(app, page);
    assertReply(shownLines);
    const counts = (await arrivedLineCounts(app)).filter((count) => count > 0);
    assert.deepEqual(counts, [1, 2, 3], "the reply's lines did not arrive one by one");
    const who = await app.execute(
      `return document.querySelector(arguments[0])?.textContent;`,
      `${page} .wisp-turn[data-role="wisp"] .wisp-turn__who`,
    );
    assert.equal(who, "Wisp · written in advance");
    // The composer was emptied by sending and takes the next question.
    assert.equal(
      await app.execute(
        `return document.querySelector(arguments[0]).value;`,
        `${page} .wisp-composer__field`,
      ),
      "",
    );
  });

  await t.test("writes the thread to a file under .tavo/threads", async () => {
    const name = await waitFor("a thread file with the finished answer", () => {
      const files = threadFiles(root);
      if (files.length !== 1) return undefined;
      const thread = JSON.parse(readFileSync(join(root, ".tavo", "threads", files[0]), "utf8"));
      return thread.turns?.[1]?.outcome === "complete" ? files[0] : undefined;
    });
    const thread = JSON.parse(readFileSync(join(root, ".tavo", "threads", name), "utf8"));
    assert.equal(`${thread.threadId}.json`, name);
    assert.match(thread.threadId, /^t\d{14}-\d+-[0-9a-z]{8}$/);
    assert.equal(thread.title, question);
    assert.deepEqual(
      thread.turns.map((turn) => [turn.role, turn.lines]),
      [
        ["user", [question]],
        ["wisp", shownLines],
      ],
    );
    const shownId = await app.execute(
      `return document.querySelector(".wisp-conversation").dataset.threadId;`,
    );
    assert.equal(shownId, thread.threadId);
  });

  await t.test("resumes the conversation after the program restarts", async () => {
    await app.stop();
    app = await place.start();
    await waitForSelector(
      app,
      `#vault-chooser .vault-chooser__name[data-vault-name]:not([data-vault-name=""])`,
    );
    await openWispTab(app);
    await waitForSelector(app, `${page} .wisp-turn[data-role="you"]`, question);
    await waitForSelector(app, `${page} .wisp-turn[data-role="wisp"][data-state="complete"]`);
    assert.deepEqual(await lastReplyLines(app, page), shownLines);
    assert.equal(threadFiles(root).length, 1);
  });

  await t.test("adds a document of the Vault as a source and answers from it", async () => {
    await click(app, `${page} .wisp-sources__add-button`);
    await click(app, `${page} .wisp-sources__offer`, "ideas");
    await waitForSelector(
      app,
      `${page} .wisp-chip:not([data-confirming]) .wisp-chip__name`,
      "ideas",
    );
    await click(app, `${page} .wisp-sources__add-button`);
    await waitForSelector(app, `${page} .wisp-sources__none`, "Nothing left to add.");
    await pressKey(app, keys.escape);
    await waitForGone(app, `${page} .wisp-sources__menu`);
    await typeInto(app, `${page} .wisp-composer__field`, `What is my idea?${keys.enter}`);
    await waitForValue(
      app,
      "a second finished answer",
      `return document.querySelectorAll(arguments[0]).length === 2;`,
      [`${page} .wisp-turn[data-role="wisp"][data-state="complete"]`],
    );
    assertReply(await lastReplyLines(app, page));
    assert.equal(threadFiles(root).length, 1);
  });
});

const blockDocument = (identity) =>
  [
    "---",
    `tavo_id: ${identity}`,
    "---",
    "",
    "# Plans",
    "",
    "```tavo-wisp",
    "{",
    '  "label": "Planning"',
    "}",
    "```",
    "",
    "The end.",
    "",
  ].join("\n");

/** The JSON inside the document's tavo-wisp fence on disk. */
function blockJson(file) {
  const text = readFileSync(file, "utf8");
  const match = /```tavo-wisp\n([\s\S]*?)\n```/.exec(text);
  return match === null ? null : JSON.parse(match[1]);
}

async function openDocument(app, vaultId, path) {
  await click(app, `#explorer [role="treeitem"][data-path="${path}"] .explorer-row__name`);
  const tab = `section.document-tab[data-locator="${vaultId}:${path}"]`;
  await waitForSelector(app, `${tab}[data-phase="ready"] .cm-content`);
  return tab;
}

/** What the page and the disk hold when a block's thread did not reach the file. */
async function blockDiagnosis(app, tab, file) {
  const page = await app
    .execute(
      `const tab = document.querySelector(arguments[0]);
       const block = tab?.querySelector('.block-frame[data-kind="wisp"]');
       return {
         saveState: tab?.dataset.saveState,
         notices: [...(block?.querySelectorAll("[data-notice]") ?? [])].map((n) => n.textContent),
         turns: [...(block?.querySelectorAll(".wisp-turn") ?? [])].map((t) => t.dataset.state),
       };`,
      tab,
    )
    .catch((error) => ({ unreadable: error.message }));
  return `page: ${JSON.stringify(page)}\nfile:\n${readFileSync(file, "utf8")}`;
}

test("a Wisp block keeps its thread through saving and reopening", testLimit, async (t) => {
  const place = persistentFolder(t);
  const app = await place.start();
  const root = app.vaultFolder("Blocks");
  const file = join(root, "plans.md");
  writeFileSync(file, blockDocument(`doc_${randomUUID()}`));
  const vaultId = await openNewVault(app, root);
  let tab = await openDocument(app, vaultId, "plans.md");
  const block = () => `${tab} .block-frame[data-kind="wisp"]`;
  const question = "What should the plan leave out?";
  let shownLines;

  await t.test("asks inside the block and writes the thread into the block's JSON", async () => {
    await waitForSelector(app, `${block()} .wisp-notice`, "Replies are written in advance.");
    await typeInto(app, `${block()} .wisp-composer__field`, `${question}${keys.enter}`);
    await waitForSelector(app, `${block()} .wisp-turn[data-role="wisp"][data-state="complete"]`);
    shownLines = await lastReplyLines(app, block());
    assertReply(shownLines);
    const saved = await waitFor("the finished thread in the saved file", () => {
      const json = blockJson(file);
      return json?.thread?.turns?.[1]?.outcome === "complete" ? json : undefined;
    }).catch(async (error) => {
      throw new Error(`${error.message}\n${await blockDiagnosis(app, tab, file)}`);
    });
    assert.equal(saved.label, "Planning");
    assert.deepEqual(saved.thread.turns[1].lines, shownLines);
    assert.ok(readFileSync(file, "utf8").includes('\n  "label": "Planning",\n  "thread": {\n'));
  });

  await t.test("shows the thread again after the document is closed and reopened", async () => {
    await waitForSelector(app, `${tab}[data-save-state="clean"]`).catch(async (error) => {
      throw new Error(`${error.message}\n${await blockDiagnosis(app, tab, file)}`);
    });
    await click(app, `.tab__close[aria-label="Close plans"]`);
    await waitForGone(app, tab);
    tab = await openDocument(app, vaultId, "plans.md");
    await waitForSelector(app, `${block()} .wisp-turn[data-role="you"]`, question);
    assert.deepEqual(await lastReplyLines(app, block()), shownLines);
  });
});

const privateDocument = [
  "Open words for Wisp.",
  "",
  "Secret <!--tavo:private:v1:start-->hidden words<!--tavo:private:v1:end--> stay here.",
  "",
].join("\n");

/** Puts the caret on the editor line showing `text` and selects that whole line from the keyboard. */
async function selectLine(app, tab, text) {
  await click(app, `${tab} .cm-line`, text);
  await pressKey(app, home);
  await pressChord(app, [shift], keys.end);
  await waitForSelector(app, `${tab} .selection-toolbar[style*="top"]`);
}

test("Ask hands a selection to Wisp, never one touching Private text", testLimit, async (t) => {
  const place = persistentFolder(t);
  const app = await place.start();
  const root = app.vaultFolder("Private");
  writeFileSync(join(root, "letter.md"), privateDocument);
  const vaultId = await openNewVault(app, root);
  const tab = await openDocument(app, vaultId, "letter.md");
  const ask = `${tab} .selection-toolbar button[data-hands-over]`;
  const panel = "#contextual-panel .wisp-panel";

  await t.test("a selection touching Private text only opens Wisp", async () => {
    await selectLine(app, tab, "stay here");
    const button = await app.execute(
      `const b = document.querySelector(arguments[0]);
       return b && { title: b.title, handsOver: b.dataset.handsOver };`,
      ask,
    );
    assert.deepEqual(button, {
      title: "Open assistance. Private content stays excluded.",
      handsOver: "false",
    });
    await click(app, ask);
    await waitForSelector(
      app,
      `${panel} .wisp-sources__nothing`,
      "Wisp is using nothing from your Vault.",
    );
    assert.equal(await find(app, `${panel} .wisp-chip`), undefined);
  });

  await t.test("a selection of open text arrives as a source and grounds the answer", async () => {
    await selectLine(app, tab, "Open words");
    await waitForValue(
      app,
      "Ask to hand the selection over",
      `return document.querySelector(arguments[0])?.dataset.handsOver === "true";`,
      [ask],
    );
    await click(app, ask);
    const chip = await waitForValue(
      app,
      "the excerpt attached in the panel",
      `const chip = document.querySelector(arguments[0]);
       return chip && !chip.hasAttribute("data-confirming") && chip.querySelector(".wisp-chip__name").textContent;`,
      [`${panel} .wisp-chip`],
    );
    assert.equal(chip, "letter (line 1)");
    await typeInto(app, `${panel} .wisp-composer__field`, `What is this about?${keys.enter}`);
    await waitForSelector(app, `${panel} .wisp-turn[data-role="wisp"][data-state="complete"]`);
    assertReply(await lastReplyLines(app, panel));
    assert.equal(await find(app, `${panel} .wisp-sources__failure`), undefined);
  });
});
