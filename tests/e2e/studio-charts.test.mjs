// Chart blocks in the real window: a chart is drawn on its canvas (a screenshot is kept as an
// artefact), a chart that breaks a rule shows what needs attention, and the chart editor, the
// function series and the JSON source editor all write the block back to the file on disk.
import assert from "node:assert/strict";
import { randomUUID } from "node:crypto";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { artifactsDir, testLimit, waitFor } from "./lib/harness.mjs";
import {
  click,
  find,
  openNewVault,
  paintSettled,
  persistentFolder,
  waitForGone,
  waitForSelector,
  waitForValue,
} from "./lib/studio.mjs";

const documentPath = "notes/charts.md";
const goodChart = {
  type: "line",
  title: "Pages read",
  labels: ["Mon", "Tue", "Wed", "Thu", "Fri"],
  values: [12, 30, 18, 42, 25],
  series: [{ name: "Goal", values: [20, 20, 25, 25, 30] }],
};
const badChart = { type: "bar", title: "Broken", values: [1, 2], labels: ["a"] };
const fence = (body) => ["```tavo-chart", JSON.stringify(body, null, 2), "```"].join("\n");
const original = [
  "---",
  `tavo_id: doc_${randomUUID()}`,
  "---",
  "",
  "# Reading log",
  "",
  fence(goodChart),
  "",
  "Between the charts.",
  "",
  fence(badChart),
  "",
].join("\n");

const elementKey = "element-6066-11e4-a52e-4f735466cecf";
const tabSelector = (vaultId) => `section.document-tab[data-locator="${vaultId}:${documentPath}"]`;
const chartFrame = (tab) => `${tab} .block-frame[data-kind="chart"]`;
const dialog = ".chart-dialog";

async function openDocument(app, vaultId) {
  const folder = `#explorer [role="treeitem"][data-path="notes"]`;
  await waitForSelector(app, folder);
  if ((await find(app, `${folder}[aria-expanded="false"]`)) !== undefined) {
    await click(app, `${folder} .explorer-row__name`);
  }
  await click(app, `#explorer [role="treeitem"][data-path="${documentPath}"] .explorer-row__name`);
  const tab = tabSelector(vaultId);
  await waitForSelector(app, `${tab}[data-phase="ready"] .cm-content`);
  return tab;
}

/** The text on disk once `accept` takes it (the autosave writes shortly after a change). */
function onDisk(file, what, accept) {
  return waitFor(what, () => {
    const text = readFileSync(file, "utf8");
    return accept(text) ? text : undefined;
  });
}

/** The chart bodies of a document, parsed. */
function chartBodies(text) {
  return [...text.matchAll(/```tavo-chart\n([\s\S]*?)\n```/g)].map((match) => JSON.parse(match[1]));
}

/** The dialog's field whose label reads exactly `label`. */
async function field(app, label) {
  return waitFor(`the field "${label}"`, async () => {
    const found = await app.execute(
      `const [dialog, label] = arguments;
       const wrapper = [...document.querySelectorAll(dialog + " .chart-field")].find(
         (f) => f.querySelector(".chart-field__label")?.textContent === label);
       return wrapper?.querySelector("input, textarea, select") ?? null;`,
      dialog,
      label,
    );
    return found && found[elementKey] ? found : undefined;
  });
}

/** Clicks a control of a block after scrolling it to the middle of the editor. */
async function clickInBlock(app, css, text) {
  await waitForSelector(app, css, text);
  await app.execute(
    `const [css, text] = arguments;
     [...document.querySelectorAll(css)]
       .find((e) => (e.textContent ?? "").includes(text))
       ?.scrollIntoView({ block: "center" });`,
    css,
    text,
  );
  await click(app, css, text);
}

/** Replaces a field's text by typing, as a writer would. */
async function fill(app, label, text) {
  const element = await field(app, label);
  const id = element[elementKey];
  await app.session.command("POST", `/element/${id}/clear`, {});
  await app.session.command("POST", `/element/${id}/value`, { text });
}

test("chart blocks", testLimit, async (t) => {
  const place = persistentFolder(t);
  const app = await place.start();
  const root = app.vaultFolder("Charts");
  mkdirSync(join(root, "notes"));
  const file = join(root, documentPath);
  writeFileSync(file, original);
  const vaultId = await openNewVault(app, root);
  const tab = await openDocument(app, vaultId);
  const drawn = `${chartFrame(tab)} .chart-block[data-drawn="true"]`;

  await t.test("draws a valid chart on its canvas", async () => {
    await waitForSelector(app, `${drawn} canvas[aria-label="Pages read"]`);
    const painted = await waitForValue(
      app,
      "the chart's canvas painted",
      `const canvas = document.querySelector(arguments[0]);
       if (!canvas || canvas.width < 100 || canvas.height < 100) return 0;
       const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
       let inked = 0;
       for (let i = 3; i < data.length; i += 4) if (data[i] > 0) inked += 1;
       return inked;`,
      [`${drawn} canvas`],
    );
    assert.ok(painted > 500, `only ${painted} pixels painted`);
    assert.equal(
      await app.execute(
        `return document.querySelector(arguments[0]).textContent;`,
        `${chartFrame(tab)} .block-frame__title`,
      ),
      "Pages read",
    );
    await app.execute(
      `document.querySelector(arguments[0]).scrollIntoView({ block: "center" });`,
      `${drawn} canvas`,
    );
    await paintSettled(app);
    mkdirSync(artifactsDir, { recursive: true });
    writeFileSync(join(artifactsDir, "studio-chart.png"), await app.session.screenshot());
  });

  await t.test("shows a chart that breaks a rule as its source", async () => {
    const invalid = `${chartFrame(tab)} .chart-block--invalid`;
    await waitForSelector(app, `${invalid} .chart-block__attention`, "Chart data needs attention.");
    await waitForSelector(app, `${invalid} .block-source`, '"Broken"');
    await waitForSelector(app, `${invalid} .chart-block__button`, "Edit chart data");
  });

  await t.test("applies the chart editor's changes to the file", async () => {
    await clickInBlock(app, `${drawn} .chart-block__button`, "Edit chart");
    await waitForSelector(app, `${dialog}[role="dialog"]`, "Edit chart");
    await fill(app, "Title", "Pages this week");
    // A draft that breaks a rule is refused and nothing is written.
    await fill(app, "Values (separated by commas)", "1, 2");
    await click(app, `${dialog} .chart-dialog__button--primary`, "Apply");
    await waitForSelector(
      app,
      `${dialog} .chart-dialog__problem[role="alert"]`,
      "Check matching data, increasing axis bounds, and positive values for log scales.",
    );
    assert.equal(readFileSync(file, "utf8"), original);
    await fill(app, "Values (separated by commas)", "12, 30, 18, 42, 26");
    await click(app, `${dialog} .chart-dialog__button--primary`, "Apply");
    await waitForGone(app, dialog);
    const text = await onDisk(file, "the edited chart on disk", (now) =>
      now.includes("Pages this week"),
    );
    const [edited, untouched] = chartBodies(text);
    assert.deepEqual(edited, {
      ...goodChart,
      title: "Pages this week",
      values: [12, 30, 18, 42, 26],
    });
    assert.deepEqual(untouched, badChart);
    assert.ok(text.includes(fence(edited)), "the chart is written with two-space JSON");
    await waitForSelector(app, `${drawn} canvas[aria-label="Pages this week"]`);
  });

  await t.test("adds a function series, refusing an expression first", async () => {
    await clickInBlock(app, `${drawn} .chart-block__button`, "Edit chart");
    await fill(app, "f(x) =", "2x");
    await click(app, `${dialog} .chart-dialog__button`, "Add function series");
    await waitForSelector(
      app,
      `${dialog} .chart-dialog__problem[role="status"]`,
      "Use explicit multiplication (*) and valid arithmetic.",
    );
    await fill(app, "f(x) =", "2*x");
    await click(app, `${dialog} .chart-dialog__button`, "Add function series");
    await waitForSelector(app, `${dialog} .chart-series__expression`, "f(x) = 2*x");
    await paintSettled(app);
    writeFileSync(join(artifactsDir, "studio-chart-editor.png"), await app.session.screenshot());
    await click(app, `${dialog} .chart-dialog__button--primary`, "Apply");
    await waitForGone(app, dialog);
    const text = await onDisk(file, "the function series on disk", (now) =>
      now.includes("f(x) = 2*x"),
    );
    const [chart] = chartBodies(text);
    const added = chart.series[1];
    assert.equal(added.expression, "2*x");
    assert.deepEqual(added.domain, { min: -6.28, max: 6.28, samples: 128 });
    assert.equal(added.values.length, 128);
    assert.equal(chart.xAxis.type, "numeric");
    assert.deepEqual(chart.xValues, [1, 2, 3, 4, 5]);
    await waitForSelector(app, `${drawn} canvas[aria-label="Pages this week"]`);
  });

  await t.test("fixes the broken chart through its JSON source", async () => {
    await clickInBlock(app, `${chartFrame(tab)} .chart-block__button`, "Edit chart data");
    await waitForSelector(app, `${dialog}[role="dialog"]`, "Edit JSON source");
    await fill(
      app,
      "Chart JSON",
      '{ "type": "pie", "title": "Fixed", "labels": ["a", "b"], "values": [1, 2], "series": [{ "values": [3, 4] }] }',
    );
    await click(app, `${dialog} .chart-dialog__button--primary`, "Apply changes");
    await waitForSelector(
      app,
      `${dialog} .chart-dialog__problem[role="alert"]`,
      "Check matching labels, finite values and valid axes for each chart.",
    );
    const fixed = '{ "type": "pie", "title": "Fixed", "labels": ["a", "b"], "values": [1, 2] }';
    await fill(app, "Chart JSON", fixed);
    await click(app, `${dialog} .chart-dialog__button--primary`, "Apply changes");
    await waitForGone(app, dialog);
    await onDisk(file, "the fixed chart on disk", (now) =>
      now.includes(`\`\`\`tavo-chart\n${fixed}\n\`\`\``),
    );
    await waitForSelector(
      app,
      `${chartFrame(tab)} .chart-block[data-drawn="true"] canvas[aria-label="Fixed"]`,
    );
  });
});
