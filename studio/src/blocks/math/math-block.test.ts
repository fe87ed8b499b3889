// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from "vitest";
import type { BlockRenderContext, RenderedBlock } from "../../editor/surface/block-kinds";
import { notationAssistance } from "./assistance";
import { renderMath } from "./math-block";
import { mathTexts } from "./messages";

interface Drawn {
  readonly dom: HTMLElement;
  readonly writes: string[];
  readonly destroy: () => void;
}

async function draw(source: string, readOnly = false): Promise<Drawn> {
  const writes: string[] = [];
  const context: BlockRenderContext = {
    block: { kind: "math", from: 0, to: source.length, source, info: "" },
    readOnly,
    documentText: () => source,
    replaceSource: (text) => writes.push(text),
    revealOffset: () => undefined,
  };
  const rendered: RenderedBlock = await renderMath(context);
  document.body.append(rendered.dom);
  return { dom: rendered.dom, writes, destroy: () => rendered.destroy?.() };
}

function buttonNamed(root: HTMLElement, name: string): HTMLButtonElement | undefined {
  return [...root.querySelectorAll("button")].find((b) => b.getAttribute("aria-label") === name);
}

function press(root: HTMLElement, name: string): void {
  const target = buttonNamed(root, name);
  if (target === undefined) throw new Error(`no button ${name}`);
  target.click();
}

const suggested = [
  "$$",
  JSON.stringify({
    latex: "F = ma",
    description: "Newton's second law",
    definitions: [
      { symbol: "F", meaning: "force" },
      { symbol: "m", meaning: "" },
      { symbol: "a", meaning: "acceleration" },
    ],
    suggestion: { latex: "\\vec{F} = m\\vec{a}", explanation: "Forces are vectors." },
    tags: ["physics"],
  }),
  "$$",
].join("\n");

function writtenBody(source: string): unknown {
  return JSON.parse(source.split("\n").slice(1, -1).join("\n"));
}

afterEach(() => {
  notationAssistance.set(true);
  document.body.replaceChildren();
});

describe("the math block", () => {
  it("shows the equation with MathML, its description and its definitions", async () => {
    const { dom } = await draw(suggested);
    expect(dom.getAttribute("aria-label")).toBe(mathTexts.label);
    expect(dom.querySelector(".math-block__equation .katex-display math")).not.toBeNull();
    expect(dom.querySelector(".math-block__description")?.textContent).toBe("Newton's second law");
    expect(dom.querySelector(".math-block__where")?.textContent).toBe(mathTexts.where);
    const items = [...dom.querySelectorAll(".math-block__definition")];
    expect(items.map((item) => item.querySelector(".math-block__meaning")?.textContent)).toEqual([
      "force",
      "acceleration",
    ]);
    expect(items[0]!.querySelector(".katex math")).not.toBeNull();
    expect(items[0]!.querySelector(".katex-display")).toBeNull();
  });

  it.each([
    [mathTexts.accept, "\\vec{F} = m\\vec{a}"],
    [mathTexts.reject, "F = ma"],
  ])("settles the suggestion with %s", async (choice, latex) => {
    const { dom, writes } = await draw(suggested);
    const panel = dom.querySelector<HTMLElement>(".math-block__suggestion")!;
    expect(panel.textContent).toContain(mathTexts.wispSuggests);
    expect(panel.textContent).toContain("Forces are vectors.");
    press(panel, choice);
    expect(writes).toHaveLength(1);
    expect(writes[0]!.startsWith('$$\n{\n  "latex"')).toBe(true);
    expect(writtenBody(writes[0]!)).toEqual({
      latex,
      description: "Newton's second law",
      definitions: expect.any(Array),
      tags: ["physics"],
    });
  });

  it("hides suggestions in every block while notation assistance is off", async () => {
    const first = await draw(suggested);
    const second = await draw(suggested);
    const toggle = first.dom.querySelector<HTMLInputElement>(".math-block__assistance-input")!;
    expect(toggle.closest("label")?.textContent).toBe(mathTexts.notationAssistance);
    toggle.checked = false;
    toggle.dispatchEvent(new Event("change"));
    for (const { dom } of [first, second]) {
      expect(dom.querySelector(".math-block__suggestion")).toBeNull();
    }
    expect(
      second.dom.querySelector<HTMLInputElement>(".math-block__assistance-input")!.checked,
    ).toBe(false);
    second.destroy();
    notationAssistance.set(true);
    expect(first.dom.querySelector(".math-block__suggestion")).not.toBeNull();
    expect(second.dom.querySelector(".math-block__suggestion")).toBeNull();
  });

  it("offers no editing in a read-only view, but still copying and plotting", async () => {
    const { dom } = await draw(suggested, true);
    expect(buttonNamed(dom, mathTexts.editEquation)).toBeUndefined();
    expect(buttonNamed(dom, mathTexts.accept)).toBeUndefined();
    expect(dom.querySelector(".math-block__suggestion")).not.toBeNull();
    expect(buttonNamed(dom, mathTexts.copyLatex)).toBeDefined();
    expect(buttonNamed(dom, mathTexts.plot)).toBeDefined();
  });

  it("copies the TeX with both copy actions", async () => {
    const { dom } = await draw("```latex\n  E = mc^2\n```");
    for (const name of [mathTexts.copyLatex, mathTexts.copyEquation]) {
      await navigator.clipboard.writeText("");
      press(dom, name);
      await expect.poll(() => navigator.clipboard.readText()).toBe("E = mc^2");
    }
  });

  it("draws empty TeX as the placeholder square", async () => {
    const { dom } = await draw("$$\n$$");
    expect(dom.querySelector(".math-block__equation .tex__placeholder")).not.toBeNull();
  });

  it("refuses a JSON block without TeX, so the surface shows its source", () => {
    const source = '```math\n{"description": "no equation"}\n```';
    const context = {
      block: { kind: "math", from: 0, to: source.length, source, info: "math" },
      readOnly: false,
      documentText: () => source,
      replaceSource: () => undefined,
      revealOffset: () => undefined,
    } satisfies BlockRenderContext;
    expect(() => renderMath(context)).toThrow();
  });
});

describe("plotting from the math block", () => {
  it("keeps Plot disabled with its reason for an unsupported equation", async () => {
    const { dom } = await draw("$$\ny = \\sin(x)^2\n$$");
    const plot = buttonNamed(dom, mathTexts.plot)!;
    expect(plot.disabled).toBe(true);
    expect(plot.title).toBe(mathTexts.plotUnsupported);
  });

  it("plots 161 samples, changes the range, detaches and closes", async () => {
    const { dom } = await draw("$$\ny = 3\\sin(2x)\n$$");
    const plot = buttonNamed(dom, mathTexts.plot)!;
    expect(plot.disabled).toBe(false);
    plot.click();
    const panel = dom.querySelector<HTMLElement>(".math-plot")!;
    expect(panel.hidden).toBe(false);
    expect(panel.querySelector(".math-plot__title")?.textContent).toBe(mathTexts.chartTitle);
    expect(panel.querySelector(".math-plot__subtitle")?.textContent).toBe(mathTexts.defaultRange);
    const path = panel.querySelector(".math-plot__line")!;
    expect(path.getAttribute("stroke")).toBe("#f20cdd");
    expect(path.getAttribute("d")!.match(/[ML]/g)).toHaveLength(161);

    const [from, to] = [...panel.querySelectorAll<HTMLInputElement>(".math-plot__range-input")];
    from!.value = "2";
    to!.value = "1";
    panel.querySelector("form")!.dispatchEvent(new Event("submit", { cancelable: true }));
    expect(panel.querySelector(".math-plot__range-error")?.textContent).toBe(
      mathTexts.rangeInvalid,
    );
    from!.value = "0";
    to!.value = "1.5";
    panel.querySelector("form")!.dispatchEvent(new Event("submit", { cancelable: true }));
    expect(panel.querySelector(".math-plot__subtitle")?.textContent).toBe("Range: 0 to 1.5");

    press(panel, mathTexts.detachChart);
    expect(panel.querySelector(".math-plot__detached")?.textContent).toBe(mathTexts.detached);
    expect(buttonNamed(panel, mathTexts.detachChart)).toBeUndefined();
    press(panel, mathTexts.closeChart);
    expect(panel.hidden).toBe(true);
  });

  it("hands an open linked plot to the block drawn for the edited equation", async () => {
    const source = [
      "$$",
      JSON.stringify({ latex: "y = x", suggestion: { latex: "y = 2\\cos(x)" } }),
      "$$",
    ].join("\n");
    const before = await draw(source);
    press(before.dom, mathTexts.plot);
    press(before.dom, mathTexts.accept);
    const after = await draw(before.writes[0]!);
    const panel = after.dom.querySelector<HTMLElement>(".math-plot")!;
    expect(panel.hidden).toBe(false);
    // Linked: the chart follows the accepted equation, whose values run from -2 to 2.
    const bounds = [...panel.querySelectorAll(".math-plot__axes text")].slice(0, 2);
    expect(bounds.map((text) => text.textContent)).toEqual(["-2", "2"]);
    // Drawn once more for the same source, nobody hands it a plot.
    const again = await draw(before.writes[0]!);
    expect(again.dom.querySelector<HTMLElement>(".math-plot")!.hidden).toBe(true);
  });
});
