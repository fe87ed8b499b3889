// @vitest-environment happy-dom
import { ReactFlowProvider } from "@xyflow/react";
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { BoardServices } from "../board/board-services";
import { cardTexts } from "../messages";
import { BoardContext, type BoardActions } from "./board-context";
import { CardNode } from "./card-node";
import { FilePreview } from "./file-preview";
import { NoteBody } from "./note-body";
import type { CanvasNode } from "../model/types";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

function actions(services: Partial<BoardServices>, toggled: number[] = []): BoardActions {
  return {
    services: { vaultOpen: () => true, ...services } as BoardServices,
    editingId: null,
    interactingId: null,
    startEditing: () => undefined,
    noteDraft: () => undefined,
    stopEditing: () => undefined,
    toggleChecklist: (_id, line) => void toggled.push(line),
    interact: () => undefined,
    imageSize: () => undefined,
    resized: () => undefined,
    viewport: () => null,
  };
}

describe("what a card draws", () => {
  let container: HTMLDivElement;
  let root: Root;
  beforeEach(() => {
    container = document.createElement("div");
    document.body.append(container);
    root = createRoot(container);
  });
  afterEach(() => {
    act(() => root.unmount());
    container.remove();
  });
  const settle = () => act(async () => new Promise((done) => setTimeout(done, 0)));

  it("draws a note's Markdown in the reading form, its checklist items still tickable", () => {
    const toggled: number[] = [];
    act(() =>
      root.render(
        <BoardContext.Provider value={actions({}, toggled)}>
          <NoteBody id="n" text={"# Plan\n**bold** and _soft_\n- [ ] first\n- [x] second"} />
        </BoardContext.Provider>,
      ),
    );
    expect(container.textContent).not.toContain("**");
    expect(container.querySelector("strong")?.textContent).toBe("bold");
    expect(container.querySelector("em")?.textContent).toBe("soft");
    const boxes = container.querySelectorAll<HTMLInputElement>("input[type=checkbox]");
    expect([...boxes].map((box) => box.checked)).toEqual([false, true]);
    act(() => boxes[1]!.click());
    expect(toggled).toEqual([3]);
  });

  it.each([
    ["an image", "big.png"],
    ["a PDF", "big.pdf"],
  ])("refuses %s over the preview limit with the file tab's sentence", async (_name, file) => {
    const card: CanvasNode = { id: "c", type: "file", file, x: 0, y: 0, width: 360, height: 240 };
    act(() =>
      root.render(
        <BoardContext.Provider value={actions({ readBytes: async () => "too-large" })}>
          <FilePreview card={card} />
        </BoardContext.Provider>,
      ),
    );
    await settle();
    expect(container.textContent).toBe(
      "This file is too large to preview here. Open it in its app.",
    );
  });

  it("draws a card of another tool's type as a placeholder naming it", () => {
    const card: CanvasNode = {
      id: "img",
      type: "foreign",
      foreignType: "image",
      x: 0,
      y: 0,
      width: 300,
      height: 200,
    };
    const Node = CardNode as unknown as (props: {
      id: string;
      data: { card: CanvasNode };
      selected: boolean;
    }) => React.ReactElement;
    act(() =>
      root.render(
        <ReactFlowProvider>
          <BoardContext.Provider value={actions({})}>
            <Node id="img" data={{ card }} selected={false} />
          </BoardContext.Provider>
        </ReactFlowProvider>,
      ),
    );
    expect(container.textContent).toContain(cardTexts.foreignTitle("image"));
    expect(container.textContent).toContain(cardTexts.foreignBody);
  });
});
