// Callouts in the real window: the body edited in place reaches the file, written back as the
// callout with its marker untouched, while the writer keeps typing in the same field.
import assert from "node:assert/strict";
import { randomUUID } from "node:crypto";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { testLimit, waitFor } from "./lib/harness.mjs";
import {
  click,
  find,
  keys,
  openNewVault,
  persistentFolder,
  typeInto,
  waitForSelector,
} from "./lib/studio.mjs";

const path = "notes/walk.md";
const head = `---\ntavo_id: doc_${randomUUID()}\n---\n\nBefore the walk.\n\n`;
const tail = "\n\nAfter the walk.\n";
const original = `${head}> [!TIP]- Careful\n> Mind the step.${tail}`;

test("callouts in the writing surface", testLimit, async (t) => {
  const place = persistentFolder(t);
  const app = await place.start();
  const root = app.vaultFolder("Callouts");
  mkdirSync(join(root, "notes"));
  const file = join(root, path);
  writeFileSync(file, original);
  const vaultId = await openNewVault(app, root);
  const folder = `#explorer [role="treeitem"][data-path="notes"]`;
  await waitForSelector(app, folder);
  if ((await find(app, `${folder}[aria-expanded="false"]`)) !== undefined) {
    await click(app, `${folder} .explorer-row__name`);
  }
  await click(app, `#explorer [role="treeitem"][data-path="${path}"] .explorer-row__name`);
  const tab = `section.document-tab[data-locator="${vaultId}:${path}"]`;
  const callout = `${tab} .block-frame[data-kind="callout"] .callout-block`;
  await waitForSelector(app, `${callout} .callout-block__title`, "Careful");

  await t.test("a body edited in place reaches the file", async () => {
    await click(app, `${callout} .callout-block__body[aria-label="Edit callout text"]`);
    const field = `${callout} textarea.callout-block__editor`;
    await waitForSelector(app, field);
    // Marks the field, so the test can tell whether typing drew it anew.
    await app.execute(`document.querySelector(arguments[0]).dataset.probe = "kept";`, field);
    await typeInto(app, field, ` Then the gap.${keys.enter}${keys.enter}Take your time.`);
    const expected = `${head}> [!TIP]- Careful\n> Mind the step. Then the gap.\n>\n> Take your time.${tail}`;
    await waitFor("the edited callout on disk", () =>
      readFileSync(file, "utf8") === expected ? true : undefined,
    ).catch((error) => {
      console.log(JSON.stringify({ disk: readFileSync(file, "utf8"), expected }));
      throw error;
    });
    const kept = await app.execute(
      `const field = document.querySelector(arguments[0]);
       return field !== null && field.dataset.probe === "kept" && document.activeElement === field;`,
      field,
    );
    assert.equal(kept, true, "the field was drawn anew or lost the focus while typing");
  });
});
