// The code block's run control in the real window, with the runtime this build has (Mermaid):
// the result stays under the block when its source is edited afterwards, marked as stale, and
// clearing it removes it.
import assert from "node:assert/strict";
import { readFileSync, writeFileSync } from "node:fs";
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
  waitForGone,
  waitForSelector,
  waitForValue,
} from "./lib/studio.mjs";

/** WebDriver's Alt key; a modifier key in typed text is pressed by its first use, released by its next. */
const alt = "\uE00A";
const stale = "Source changed — run again";
const documentText = [
  "# Notes",
  "",
  "```mermaid",
  "graph LR",
  "  Idea-->Draft",
  "```",
  "",
  "After the diagram.",
  "",
].join("\n");

async function switchView(app, tab, key, mode) {
  await typeInto(app, `${tab} .cm-content`, `${keys.control}${alt}${key}${alt}${keys.control}`);
  await waitForSelector(app, `${tab} .cm-editor.surface--${mode}`);
}

test("code block run control", testLimit, async (t) => {
  const place = persistentFolder(t);
  const app = await place.start();
  const root = app.vaultFolder("Blocks");
  writeFileSync(join(root, "notes.md"), documentText);
  const vaultId = await openNewVault(app, root);
  await click(app, `#explorer [role="treeitem"][data-path="notes.md"] .explorer-row__name`);
  const tab = `section.document-tab[data-locator="${vaultId}:notes.md"]`;
  await waitForSelector(app, `${tab}[data-phase="ready"] .cm-content`);
  const block = `${tab} .code-block[data-language="mermaid"]`;

  await t.test("offers Run only for a language with a runtime, with its title", async () => {
    const run = await waitForValue(
      app,
      "the Run button",
      `const button = document.querySelector(arguments[0]);
       return button && { text: button.textContent, title: button.title, disabled: button.disabled };`,
      [`${block} .code-block__run`],
    );
    assert.deepEqual(run, { text: "Run", title: "Render this diagram", disabled: false });
  });

  await t.test("keeps the output after an edit, marked stale", async () => {
    await click(app, `${block} .code-block__run`);
    await waitForValue(
      app,
      "the diagram drawn",
      `const image = document.querySelector(arguments[0]);
       return image && image.complete && image.naturalWidth > 0;`,
      [`${block} .code-output__image`],
      60000,
    );
    assert.equal(
      await app.execute(
        `return document.querySelector(arguments[0]) === null;`,
        `${block} .code-output__stale`,
      ),
      true,
    );
    await switchView(app, tab, "s", "source");
    await click(app, `${tab} .cm-line`, "Idea-->Draft");
    await pressKey(app, "X");
    await waitForValue(
      app,
      "the edit in the document",
      `return document.querySelector(arguments[0]).textContent.includes("Idea-->DraftX");`,
      [`${tab} .cm-content`],
    );
    await switchView(app, tab, "c", "continuous");
    await waitForSelector(app, `${block} .code-output__stale`, stale);
    const shown = await app.execute(
      `const output = document.querySelector(arguments[0]);
       return { image: output.querySelector("img") !== null, run: document.querySelector(arguments[1]).textContent };`,
      `${block} .code-output`,
      `${block} .code-block__run`,
    );
    assert.deepEqual(shown, { image: true, run: "Run" });
    const saved = await waitFor("the edit saved", () => {
      const text = readFileSync(join(root, "notes.md"), "utf8");
      return text.includes("Idea-->DraftX") ? text : undefined;
    });
    assert.ok(!saved.includes("<svg"), "the result was written into the document");
  });

  await t.test("clears the output", async () => {
    await click(app, `${block} .code-block__button`, "Clear output");
    await waitForGone(app, `${block} .code-output__image`);
    assert.equal(
      await app.execute(
        `return document.querySelector(arguments[0]).hidden;`,
        `${block} .code-output`,
      ),
      true,
    );
  });
});
