// @vitest-environment happy-dom
import { ensureSyntaxTree } from "@codemirror/language";
import { afterEach, describe, expect, it, vi } from "vitest";
import { EditorBuffer } from "../../editor/editor-buffer";
import { blockTexts } from "../../editor/surface/messages";
import { setViewMode } from "../../editor/surface/view-mode";
import type { RunResult } from "../../runners/run-result";
import { codeTexts } from "./messages";
import "./index";

// Every run answers at once with the code it was given, so a shown output names its source.
vi.mock("../../runners/run-client", () => ({
  run: (_token: string, source: string): Promise<RunResult> =>
    Promise.resolve({ kind: "text", text: `ran ${source}` }),
}));

const block = "```js\n1 + 1\n```";
const text = `Intro\n\n${block}\n\nEnd.\n`;
const blockFrom = text.indexOf(block);

let buffer: EditorBuffer | null = null;
let host: HTMLElement | null = null;

afterEach(() => {
  buffer?.destroy();
  host?.remove();
  buffer = null;
  host = null;
});

function open(doc = text): EditorBuffer {
  host = document.createElement("div");
  document.body.append(host);
  buffer = new EditorBuffer({ text: doc });
  buffer.attach(host);
  // Finish the first parse, so the blocks are drawn from the start on a busy machine too.
  ensureSyntaxTree(buffer.state, buffer.state.doc.length, 5000);
  buffer.dispatch({});
  return buffer;
}

/** Lets a newly drawn block find its editor and the result kept for it. */
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

function codeFrame(): HTMLElement {
  const found = host?.querySelector<HTMLElement>('.block-frame[data-kind="code"]');
  if (found === null || found === undefined) throw new Error("no code block drawn");
  return found;
}

/** What the block shows under its code: the output text and whether it is marked stale. */
function shownOutput(): { text: string; stale: boolean } | null {
  const output = codeFrame().querySelector<HTMLElement>(".code-output");
  if (output === null || output.hidden) return null;
  const body = output.querySelector(".code-output__head")?.nextElementSibling;
  return { text: body?.textContent ?? "", stale: output.dataset.stale === "true" };
}

async function runTheBlock(): Promise<void> {
  const run = [...codeFrame().querySelectorAll<HTMLButtonElement>("button")].find(
    (button) => button.textContent === codeTexts.run,
  );
  if (run === undefined) throw new Error("no Run button");
  run.click();
  await settle();
  expect(shownOutput()).toEqual({ text: "ran 1 + 1", stale: false });
}

describe("a code block's result in an open document", () => {
  it("is shown again when the block is drawn anew: a view switch, or an edit of its code", async () => {
    const editor = open();
    await runTheBlock();
    editor.dispatch({ effects: setViewMode.of("source") });
    expect(host?.querySelector(".code-output")).toBeNull();
    editor.dispatch({ effects: setViewMode.of("continuous") });
    await settle();
    expect(shownOutput()).toEqual({ text: "ran 1 + 1", stale: false });

    editor.dispatch({ changes: { from: 0, insert: "Moved. " } });
    editor.dispatch({ changes: { from: 7 + blockFrom + 6, insert: "2 + " } });
    await settle();
    expect(editor.text).toContain("```js\n2 + 1 + 1\n```");
    expect(shownOutput()).toEqual({ text: "ran 1 + 1", stale: true });

    // A new language rewrites the whole block from its start; the result stays with it.
    const chooser = codeFrame().querySelector<HTMLSelectElement>("select.code-block__language")!;
    chooser.value = [...chooser.options].find(
      (option) => option.textContent === "TypeScript",
    )!.value;
    chooser.dispatchEvent(new Event("change"));
    await settle();
    expect(editor.text).toContain("```typescript\n2 + 1 + 1\n```");
    expect(shownOutput()).toEqual({ text: "ran 1 + 1", stale: true });
  });

  // How the block is deleted, and where the same block is written again afterwards.
  const deletions: [string, (editor: EditorBuffer) => void, number][] = [
    [
      "with its own Delete block",
      () => {
        const item = [...codeFrame().querySelectorAll<HTMLElement>("[role=menuitem]")].find(
          (element) => element.textContent === blockTexts.deleteBlock,
        );
        if (item === undefined) throw new Error("no Delete block");
        item.click();
      },
      blockFrom,
    ],
    [
      "with its line break, as a selection in the source",
      (editor) =>
        editor.dispatch({ changes: { from: blockFrom, to: blockFrom + block.length + 1 } }),
      blockFrom,
    ],
    [
      "together with the text before it",
      (editor) => editor.dispatch({ changes: { from: 0, to: blockFrom + block.length } }),
      0,
    ],
  ];

  it.each(deletions)(
    "goes with the block deleted %s: the same code written again starts without output",
    async (_name, remove, at) => {
      const editor = open();
      await runTheBlock();
      remove(editor);
      expect(editor.text).not.toContain(block);
      expect(host?.querySelector('.block-frame[data-kind="code"]')).toBeNull();

      editor.dispatch({ changes: { from: at, insert: `${block}\n` } });
      await settle();
      expect(editor.text).toContain(block);
      expect(shownOutput()).toBeNull();
    },
  );
});
