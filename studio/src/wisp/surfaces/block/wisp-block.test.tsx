// @vitest-environment happy-dom
import { ensureSyntaxTree } from "@codemirror/language";
import { act } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { EditorBuffer } from "../../../editor/editor-buffer";
import type { BlockRenderContext } from "../../../editor/surface/block-kinds";
import { wispTexts } from "../../messages";
import { LocalResponder } from "../../responder/local-responder";
import type { WispThread } from "../../threads/thread-format";
import { BlockThreadStore } from "./block-thread-store";
import "./index";
import { renderWispBlock } from "./wisp-block";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const blockSource = '```tavo-wisp\n{\n  "label": "Plans"\n}\n```';
const documentText = `# Plans\n\n${blockSource}\n\nThe end.\n`;

let buffer: EditorBuffer | null = null;
let host: HTMLElement | null = null;

function open(text: string): EditorBuffer {
  host = document.createElement("div");
  document.body.append(host);
  buffer = new EditorBuffer({ text });
  buffer.attach(host);
  ensureSyntaxTree(buffer.state, buffer.state.doc.length, 5000);
  // The responder answers without its pause, so the test waits only for the editor and React.
  const answerer = new LocalResponder({ delay: async (_ms, signal) => !signal.aborted });
  buffer.surface.setHost({ renderWisp: (context) => renderWispBlock(context, answerer) });
  return buffer;
}

afterEach(async () => {
  await act(async () => {
    buffer?.destroy();
    await Promise.resolve();
  });
  host?.remove();
  buffer = null;
  host = null;
});

/** The JSON inside the document's Wisp fence. */
function blockJson(editor: EditorBuffer): Record<string, unknown> {
  const match = /```tavo-wisp\n([\s\S]*?)\n```/.exec(editor.text);
  return JSON.parse(match![1]!) as Record<string, unknown>;
}

const widget = () => host!.querySelector<HTMLElement>('.block-frame[data-kind="wisp"]');

describe("a Wisp block in the writing surface", () => {
  it("keeps its conversation in the block's JSON as the answer arrives", async () => {
    const editor = open(documentText);
    const field = await waitForElement<HTMLTextAreaElement>(".wisp-composer__field");
    expect(widget()!.querySelector('[data-notice="written-in-advance"]')?.textContent).toBe(
      wispTexts.writtenInAdvanceBlock,
    );
    act(() => {
      const setter = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")!.set!;
      setter.call(field, "What should I cut?");
      field.dispatchEvent(new Event("input", { bubbles: true }));
    });
    act(() => {
      field.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true }));
    });
    const asked = blockJson(editor);
    expect(asked["label"]).toBe("Plans");
    const thread = asked["thread"] as WispThread;
    expect(thread.title).toBe("What should I cut?");
    expect(thread.turns.map((turn) => [turn.role, turn.outcome])).toEqual([
      ["user", undefined],
      ["wisp", undefined],
    ]);
    // The block's own write kept the conversation on screen: the same composer, still answering.
    expect(host!.querySelector(".wisp-composer__field")).toBe(field);
    expect(field.readOnly).toBe(true);

    await waitForElement('.wisp-turn[data-role="wisp"][data-state="complete"]');
    const answered = blockJson(editor)["thread"] as WispThread;
    expect(answered.turns[1]!.outcome).toBe("complete");
    expect(answered.turns[1]!.lines).toHaveLength(3);
    expect(Object.keys(blockJson(editor))).toEqual(["label", "thread"]);
    expect(editor.text.startsWith('# Plans\n\n```tavo-wisp\n{\n  "label": "Plans",\n')).toBe(true);
    expect(editor.text.endsWith("\n```\n\nThe end.\n")).toBe(true);
  });

  it("reads its thread plainly while the document cannot be edited", async () => {
    const at = "2026-12-14T02:00:00Z";
    const thread: WispThread = {
      schemaVersion: 1,
      threadId: "t1",
      title: "Q",
      createdAt: at,
      updatedAt: at,
      turns: [
        { id: "a-you", role: "user", lines: ["Q"], at },
        { id: "a-wisp", role: "wisp", lines: ["One.", "Two."], at, outcome: "complete" },
      ],
    };
    const editor = open(`\`\`\`tavo-wisp\n${JSON.stringify({ thread }, null, 2)}\n\`\`\`\n`);
    editor.surface.suspendEdits();
    const reading = await waitForElement(".wisp-reading");
    expect(
      [...reading.querySelectorAll(".wisp-reading__turn")].map((turn) => turn.textContent),
    ).toEqual(["YouQ", "WispOne.Two."]);
    expect(widget()!.querySelector("textarea")).toBeNull();
  });
});

describe("the block's thread store", () => {
  const at = "2026-12-14T02:00:00Z";
  const thread: WispThread = {
    schemaVersion: 1,
    threadId: "t1",
    title: "Q",
    createdAt: at,
    updatedAt: at,
    turns: [{ id: "a-you", role: "user", lines: ["Q"], at }],
  };

  function context(accept: boolean) {
    let text = `Intro.\n\n${blockSource}\n`;
    const made: BlockRenderContext = {
      block: {
        kind: "wisp",
        from: 8,
        to: 8 + blockSource.length,
        source: blockSource,
        info: "tavo-wisp",
      },
      readOnly: false,
      documentText: () => text,
      replaceSource: (next) => {
        if (accept) text = text.replace(blockSource, next);
      },
      revealOffset: () => undefined,
    };
    return { made, text: () => text };
  }

  it.each([
    ["accepts the edit", true, "resolves"],
    ["refuses the edit (read-only, or the block changed)", false, "rejects"],
  ] as const)("when the document %s, the write %s", async (_name, accept, settles) => {
    const { made, text } = context(accept);
    const store = new BlockThreadStore(made);
    const write = store.write(thread);
    if (settles === "resolves") {
      await expect(write).resolves.toBeUndefined();
      expect(text()).toContain('"thread": {');
      expect(await store.list()).toEqual([thread]);
    } else {
      await expect(write).rejects.toThrow();
      expect(await store.list()).toEqual([]);
    }
  });
});

/** Waits (through React's updates) until an element shows inside the editor host. */
async function waitForElement<E extends Element = HTMLElement>(css: string): Promise<E> {
  for (let round = 0; round < 1000; round += 1) {
    const found = host?.querySelector<E>(css);
    if (found) return found;
    await act(async () => {
      await new Promise((resolve) => setTimeout(resolve, 10));
    });
  }
  throw new Error(`${css} never appeared`);
}
