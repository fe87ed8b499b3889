// Mermaid diagrams in the real window: a flowchart renders in its sealed frame and is shown as an
// image from an object address, and a diagram carrying front matter is refused before any frame
// is made.
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { artifactsDir, testLimit } from "./lib/harness.mjs";
import {
  click,
  openNewVault,
  paintSettled,
  persistentFolder,
  waitForSelector,
  waitForValue,
} from "./lib/studio.mjs";

const refusal = "Use plain Mermaid diagram source without configuration directives.";
const documentText = [
  "# Diagrams",
  "",
  "```mermaid",
  "graph TD",
  "  Draft-->Review",
  "  Review-->Published",
  "```",
  "",
  "Between the diagrams.",
  "",
  "```mermaid",
  "---",
  "config:",
  "  securityLevel: loose",
  "---",
  "graph TD",
  "  A-->B",
  "```",
  "",
].join("\n");

async function openDiagrams(app) {
  const root = app.vaultFolder("Diagrams");
  writeFileSync(join(root, "diagrams.md"), documentText);
  const vaultId = await openNewVault(app, root);
  await click(app, `#explorer [role="treeitem"][data-path="diagrams.md"] .explorer-row__name`);
  const tab = `section.document-tab[data-locator="${vaultId}:diagrams.md"]`;
  await waitForSelector(app, `${tab}[data-phase="ready"] .cm-content`);
  return tab;
}

test("Mermaid diagrams", testLimit, async (t) => {
  const place = persistentFolder(t);
  const app = await place.start();
  const tab = await openDiagrams(app);
  await waitForValue(
    app,
    "both diagram blocks drawn with a Run button",
    `return document.querySelectorAll(arguments[0]).length === 2;`,
    [`${tab} .code-block[data-language="mermaid"] .code-block__run`],
  );

  // Every frame the page makes from here on is recorded.
  await app.execute(`
    window.__framesMade = 0;
    new MutationObserver((records) => {
      for (const record of records)
        for (const node of record.addedNodes)
          if (node.nodeName === "IFRAME" || node.querySelector?.("iframe")) window.__framesMade += 1;
    }).observe(document.documentElement, { childList: true, subtree: true });
  `);

  await t.test("refuses front matter before any frame is made", async () => {
    const second = await app.execute(
      `const runs = document.querySelectorAll(arguments[0]);
       runs[1].click();
       return runs.length;`,
      `${tab} .code-block[data-language="mermaid"] .code-block__run`,
    );
    assert.equal(second, 2);
    await waitForValue(
      app,
      "the refusal under the second diagram",
      `const outputs = document.querySelectorAll(arguments[0]);
       return outputs[1] && !outputs[1].hidden && outputs[1].textContent.includes(arguments[1]);`,
      [`${tab} .code-block[data-language="mermaid"] .code-output`, refusal],
    );
    assert.equal(await app.execute(`return window.__framesMade;`), 0);
  });

  await t.test("renders a flowchart to an image from an object address", async () => {
    await click(app, `${tab} .code-block[data-language="mermaid"] .code-block__run`);
    const image = await waitForValue(
      app,
      "the rendered diagram loaded as an image",
      `const image = document.querySelector(arguments[0]);
       return image && image.complete && image.naturalWidth > 0
         ? { src: image.src, alt: image.alt, width: image.naturalWidth } : null;`,
      [`${tab} .code-block[data-language="mermaid"] .code-output__image`],
      60000,
    );
    assert.match(image.src, /^blob:/);
    assert.equal(image.alt, "Rendered Mermaid diagram");
    assert.ok(image.width > 20);
    assert.ok((await app.execute(`return window.__framesMade;`)) >= 1);
    await waitForValue(
      app,
      "the render frame removed",
      `return document.querySelector("iframe.sealed-frame") === null;`,
    );
    const firstOutput = await app.execute(
      `return document.querySelector(arguments[0]).textContent;`,
      `${tab} .code-block[data-language="mermaid"] .code-output`,
    );
    assert.ok(!firstOutput.includes("Error"), firstOutput);
    await app.execute(
      `document.querySelector(arguments[0]).scrollIntoView({ block: "center" });`,
      `${tab} .code-block[data-language="mermaid"] .code-output__image`,
    );
    await paintSettled(app);
    mkdirSync(artifactsDir, { recursive: true });
    writeFileSync(
      join(artifactsDir, "studio-mermaid-flowchart.png"),
      await app.session.screenshot(),
    );
  });
});
