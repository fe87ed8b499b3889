// @vitest-environment happy-dom
import { act } from "react";
import { afterEach, describe, expect, it } from "vitest";
import type { BlockRenderContext, RenderedBlock } from "../editor/surface/block-kinds";
import { quarryBlockRenderer } from "../blocks/quarry";
import { quarryBlockTexts } from "./messages";
import { renderQuarryBlock } from "./quarry-block";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const saved = {
  note: "keep me",
  quarry: {
    quarryKey: "q-salt",
    title: "Salt roads",
    summary: "How salt moved.",
    depth: { key: "d", label: "Deep" },
    type: { key: "t", label: "Topic" },
    subject: null,
    submenu: null,
  },
  mode: "deep",
  minutes: 20,
  description: "Salt roads, read aloud.",
};
const fenced = (body: string) => `\`\`\`tavo-quarry\n${body}\n\`\`\``;

function context(source: string, readOnly = false) {
  const writes: string[] = [];
  const value: BlockRenderContext = {
    block: { kind: "quarry", from: 0, to: source.length, source, info: "tavo-quarry" },
    readOnly,
    documentText: () => source,
    replaceSource: (text) => void writes.push(text),
    revealOffset: () => undefined,
    host: { renderQuarry: (c) => renderQuarryBlock(c, null) },
  };
  return { value, writes };
}

let shown: RenderedBlock | null = null;
afterEach(() => {
  act(() => shown?.destroy?.());
  shown = null;
  document.body.replaceChildren();
});

/** Draws the block and lets React commit what it drew. */
function show(render: () => RenderedBlock | Promise<RenderedBlock>): HTMLElement {
  let dom: HTMLElement | null = null;
  act(() => {
    const rendered = render();
    if (rendered instanceof Promise) throw new Error("expected a drawn block");
    shown = rendered;
    document.body.append(rendered.dom);
    dom = rendered.dom;
  });
  if (dom === null) throw new Error("nothing drawn");
  return dom;
}

function button(dom: HTMLElement, text: string): HTMLButtonElement {
  const found = [...dom.querySelectorAll("button")].find((b) => b.textContent === text);
  if (found === undefined) throw new Error(`no button ${text}`);
  return found;
}

describe("the Quarry block", () => {
  it("applies its saved fields and writes them back keeping the others", () => {
    const source = fenced(JSON.stringify(saved));
    const { value, writes } = context(source);
    const dom = show(() => quarryBlockRenderer.render(value));
    expect(dom.querySelector(".quarry__item-title")?.textContent).toBe("Salt roads");
    expect(dom.querySelector<HTMLInputElement>(".quarry__modes input")?.value).toBe("20");
    expect(dom.textContent).toContain(quarryBlockTexts.connectCatalogue);

    act(() => button(dom, quarryBlockTexts.saveState).click());
    expect(writes).toHaveLength(1);
    const written = writes[0] ?? "";
    expect(written.startsWith('```tavo-quarry\n{\n  "note": "keep me",\n')).toBe(true);
    expect(JSON.parse(written.split("\n").slice(1, -1).join("\n"))).toMatchObject({
      note: "keep me",
      mode: "deep",
      minutes: 20,
      entrance: "surprise",
      quarry: { quarryKey: "q-salt" },
    });
    expect(dom.textContent).toContain(quarryBlockTexts.saved);

    // Its own write keeps the running block; any other change draws it anew.
    expect(shown?.update?.({ ...value, block: { ...value.block, source: written } })).toBe(true);
    expect(shown?.update?.({ ...value, block: { ...value.block, source: fenced("{}") } })).toBe(
      false,
    );
  });

  it.each([
    [
      "a read-only view shows the description",
      fenced(JSON.stringify(saved)),
      true,
      saved.description,
    ],
    ["an empty block in a read-only view", fenced("{}"), true, quarryBlockTexts.nothingSaved],
    ["an unreadable body", fenced("[1]"), false, quarryBlockTexts.invalidSource],
    ["an unreadable body in a read-only view", fenced("{"), true, quarryBlockTexts.invalidSource],
  ])("%s", (_name, source, readOnly, text) => {
    const { value, writes } = context(source, readOnly);
    const dom = show(() => quarryBlockRenderer.render(value));
    expect(dom.textContent).toBe(text);
    expect(dom.querySelector("button")).toBeNull();
    expect(writes).toEqual([]);
  });
});
