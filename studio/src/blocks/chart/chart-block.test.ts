// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import type { BlockRenderContext } from "../../editor/surface/block-kinds";
import { chartBlockTitle, renderChartBlock } from "./chart-block";
import { chartTexts } from "./messages";

// The engine draws only in a real window (the end-to-end tests look at its pixels); here it
// records what it was asked to draw.
const drawnConfigs: unknown[] = [];
vi.mock("./chart-engine", () => ({
  drawOnCanvas: (_canvas: HTMLCanvasElement, config: unknown) => {
    drawnConfigs.push(config);
    return { destroy: () => undefined };
  },
}));

const fenced = (body: unknown) => `\`\`\`tavo-chart\n${JSON.stringify(body, null, 2)}\n\`\`\``;

function contextFor(source: string, readOnly = false) {
  const written: string[] = [];
  const context: BlockRenderContext = {
    block: { kind: "chart", from: 0, to: source.length, source, info: "tavo-chart" },
    readOnly,
    documentText: () => source,
    replaceSource: (text) => written.push(text),
    revealOffset: () => undefined,
  };
  return { context, written };
}

function buttonNamed(root: ParentNode, label: string): HTMLButtonElement {
  const found = [...root.querySelectorAll("button")].find((b) => b.textContent === label);
  if (found === undefined) throw new Error(`no button ${label}`);
  return found;
}

async function openedDialog(): Promise<HTMLElement> {
  await vi.waitFor(() => expect(document.querySelector(".chart-dialog")).not.toBeNull());
  return document.querySelector<HTMLElement>(".chart-dialog")!;
}

function fieldNamed(dialog: HTMLElement, label: string) {
  const wrapper = [...dialog.querySelectorAll(".chart-field")].find(
    (f) => f.querySelector(".chart-field__label")?.textContent === label,
  );
  return wrapper!.querySelector<HTMLInputElement | HTMLTextAreaElement>("input, textarea")!;
}

function type(input: HTMLInputElement | HTMLTextAreaElement, text: string) {
  input.value = text;
  input.dispatchEvent(new Event("input"));
}

afterEach(() => {
  document.body.replaceChildren();
  drawnConfigs.length = 0;
});

const chart = { type: "bar", title: "Books", labels: ["a", "b"], values: [1, 2] };

describe("the chart block", () => {
  it("names its header after the chart, a list after its own title or first chart", () => {
    expect(chartBlockTitle(fenced(chart))).toBe("Books");
    expect(chartBlockTitle(fenced({ values: [1] }))).toBe("Chart");
    expect(chartBlockTitle(fenced({ title: "Year", charts: [chart] }))).toBe("Year");
    expect(chartBlockTitle(fenced({ charts: [chart] }))).toBe("Books");
  });

  it("draws every chart of a list, each with its own editor", async () => {
    const { context } = contextFor(fenced({ charts: [chart, { ...chart, title: "Two" }] }));
    const { dom } = await renderChartBlock(context);
    expect([...dom.querySelectorAll("canvas")].map((c) => c.getAttribute("aria-label"))).toEqual([
      "Books",
      "Two",
    ]);
    expect(drawnConfigs).toHaveLength(2);
    expect(dom.querySelectorAll("button")).toHaveLength(3);
    buttonNamed(dom, chartTexts.editJsonSource);
  });

  it("shows a chart that breaks a rule as its source with what needs attention", async () => {
    const source = fenced({ values: [1, 2], labels: ["a"] });
    const { dom } = await renderChartBlock(contextFor(source).context);
    expect(dom.querySelector(".chart-block__attention")?.textContent).toBe(chartTexts.invalid);
    expect(dom.querySelector(".block-source")?.textContent).toBe(source);
    expect(dom.querySelectorAll(".chart-block__problems li").length).toBeGreaterThan(0);
    buttonNamed(dom, chartTexts.editChartData);
    expect(drawnConfigs).toHaveLength(0);
  });

  it("offers no edits in a read-only view", async () => {
    const valid = await renderChartBlock(contextFor(fenced(chart), true).context);
    const invalid = await renderChartBlock(contextFor(fenced({ values: [] }), true).context);
    expect(valid.dom.querySelectorAll("button")).toHaveLength(0);
    expect(invalid.dom.querySelectorAll("button")).toHaveLength(0);
  });

  it("writes the edited chart back through the block", async () => {
    const source = fenced(chart);
    const { context, written } = contextFor(source);
    const { dom } = await renderChartBlock(context);
    buttonNamed(dom, chartTexts.editChart).click();
    const dialog = await openedDialog();
    type(fieldNamed(dialog, "Title"), "Novels");
    buttonNamed(dialog, chartTexts.apply).click();
    expect(written).toEqual([fenced({ ...chart, title: "Novels" })]);
    expect(document.querySelector(".chart-dialog")).toBeNull();
  });

  it("refuses a draft whose block was drawn anew meanwhile", async () => {
    const { context, written } = contextFor(fenced(chart));
    const rendered = await renderChartBlock(context);
    buttonNamed(rendered.dom, chartTexts.editChart).click();
    const dialog = await openedDialog();
    type(fieldNamed(dialog, "Title"), "Novels");
    rendered.destroy?.();
    buttonNamed(dialog, chartTexts.apply).click();
    expect(written).toEqual([]);
    expect(dialog.querySelector("[role=alert]")?.textContent).toBe(chartTexts.staleDraft);
  });

  it("refuses JSON source that breaks a rule, then applies a fix", async () => {
    const source = fenced({ values: [1, 2], labels: ["a"] });
    const { context, written } = contextFor(source);
    const { dom } = await renderChartBlock(context);
    buttonNamed(dom, chartTexts.editChartData).click();
    const dialog = await openedDialog();
    const area = fieldNamed(dialog, chartTexts.jsonTitle);
    expect(area.value).toBe(JSON.stringify({ values: [1, 2], labels: ["a"] }, null, 2));
    type(
      area,
      '{ "values": [1, 2], "labels": ["a", "b"], "type": "pie", "series": [{ "values": [1, 2] }] }',
    );
    buttonNamed(dialog, chartTexts.applyChanges).click();
    expect(dialog.querySelector("[role=alert]")?.textContent).toBe(chartTexts.invalidSource);
    type(area, '{ "values": [1, 2], "labels": ["a", "b"] }');
    buttonNamed(dialog, chartTexts.applyChanges).click();
    expect(written).toEqual(['```tavo-chart\n{ "values": [1, 2], "labels": ["a", "b"] }\n```']);
  });
});
