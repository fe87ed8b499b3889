// The writing surface's reference checks and Private writing in the real window: a link TAVO
// will not open is listed with its reason, Private markers stay out of sight while the file on
// disk keeps every one of them, and an edit that would break a hidden marker is refused.
import assert from "node:assert/strict";
import { randomUUID } from "node:crypto";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { testLimit, waitFor } from "./lib/harness.mjs";
import {
  click,
  keys,
  openNewVault,
  persistentFolder,
  typeInto,
  waitForSelector,
  waitForValue,
} from "./lib/studio.mjs";

const start = "<!--tavo:private:v1:start-->";
const end = "<!--tavo:private:v1:end-->";
const documentPath = "field-notes.md";
const original = [
  "---",
  `tavo_id: doc_${randomUUID()}`,
  "---",
  "",
  "Read [x](javascript:alert(1)) before anything else.",
  "",
  `The keeper wrote ${start}where the key is hidden${end}`,
].join("\n");

const backspace = "\uE003";
const tabSelector = (vaultId) => `section.document-tab[data-locator="${vaultId}:${documentPath}"]`;

test("reference checks and Private writing on the surface", testLimit, async (t) => {
  const place = persistentFolder(t);
  const app = await place.start();
  const root = app.vaultFolder("Lighthouse");
  const file = join(root, documentPath);
  writeFileSync(file, original);
  const vaultId = await openNewVault(app, root);
  const tab = tabSelector(vaultId);
  await click(app, `#explorer [role="treeitem"][data-path="${documentPath}"] .explorer-row__name`);
  await waitForSelector(app, `${tab}[data-phase="ready"] .cm-content`);

  await t.test("lists a javascript: link with its reason", async () => {
    await waitForSelector(
      app,
      `${tab} section.references-panel[aria-label="References"] [data-severity="error"]`,
      "TAVO does not open javascript: targets. The text is kept exactly as written.",
    );
    const underlined = await waitForValue(
      app,
      "the javascript: target underlined in the text",
      `return document.querySelector(arguments[0])?.textContent;`,
      [`${tab} .cm-content .cm-tavo-reference--error`],
    );
    assert.equal(underlined, "javascript:alert(1)");
  });

  await t.test("hides the Private markers and marks the Private writing", async () => {
    const shown = await app.execute(
      `const content = document.querySelector(arguments[0]);
       const region = content.querySelector(".cm-tavo-private");
       return { text: content.textContent, title: region?.getAttribute("title"),
                region: region?.textContent };`,
      `${tab} .cm-content`,
    );
    assert.ok(shown.text.includes("The keeper wrote where the key is hidden"), shown.text);
    assert.ok(!shown.text.includes("<!--tavo:private"), shown.text);
    assert.equal(shown.title, "Private from TAVO Intelligence");
    assert.equal(shown.region, "where the key is hidden");
  });

  await t.test("refuses Backspace over a hidden end marker and writes nothing", async () => {
    // The document ends with the end marker: Ctrl+End puts the caret right after it.
    await typeInto(
      app,
      `${tab} .cm-content`,
      `${keys.control}${keys.end}${keys.control}${backspace}`,
    );
    await waitForSelector(
      app,
      `${tab} .cm-tavo-private-notice[role="status"]`,
      "Private boundary preserved. Use the Private controls to remove it before editing across it.",
    );
    const state = await app.execute(
      `return document.querySelector(arguments[0])?.dataset.saveState;`,
      tab,
    );
    assert.notEqual(state, "dirty");
    assert.equal(readFileSync(file, "utf8"), original);
  });

  await t.test("saves typed text with every marker kept as it was", async () => {
    await typeInto(app, `${tab} .cm-content`, `${keys.control}${keys.end}${keys.control} Signed.`);
    const saved = await waitFor("the typed text on disk", () => {
      const bytes = readFileSync(file, "utf8");
      return bytes.includes("Signed.") ? bytes : undefined;
    });
    assert.equal(saved, `${original} Signed.`);
  });
});
