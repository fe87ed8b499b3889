// @vitest-environment happy-dom
// The callout widget on the real writing surface: editing its body in place writes the callout
// back on every keystroke, and the editor the writer types in stays in place while it does.
import { ensureSyntaxTree, syntaxTree } from "@codemirror/language";
import { afterEach, describe, expect, it, vi } from "vitest";
import { EditorBuffer } from "../../editor/editor-buffer";
import { setViewMode } from "../../editor/surface/view-mode";
import "./index";
import { calloutTexts } from "./messages";

const text = "Intro.\n\n> [!TIP]- Careful\n> mind the step\n\nAfter.\n";
let buffer: EditorBuffer | null = null;
let host: HTMLElement | null = null;

function open(doc = text): EditorBuffer {
  host = document.createElement("div");
  document.body.append(host);
  buffer = new EditorBuffer({ text: doc });
  buffer.attach(host);
  // The first parse stops at its time budget on a busy machine; finish it, so the blocks are
  // drawn from the start.
  ensureSyntaxTree(buffer.state, buffer.state.doc.length, 5000);
  buffer.dispatch({});
  return buffer;
}

function body(): HTMLElement {
  const found = host?.querySelector<HTMLElement>(".callout-block__body");
  if (found === null || found === undefined) throw new Error("no callout body");
  return found;
}

function type(area: HTMLTextAreaElement, value: string) {
  area.value = value;
  area.dispatchEvent(new Event("input", { bubbles: true }));
}

/** Waits until the widget shows what the text now says. */
const eventually = <T>(check: () => T) => vi.waitFor(check, { timeout: 5000, interval: 10 });

/** Opens the text and waits until its callout is drawn. */
async function openDrawn(doc = text): Promise<EditorBuffer> {
  const editor = open(doc);
  await eventually(() => body());
  return editor;
}

/**
 * Whether the editor's parse covered the whole text after the last change. A parse cut short by
 * its time budget (a busy machine) leaves the block out until the parse catches up, and the
 * block is then drawn anew: whether the widget kept its editor cannot be told from such a run.
 */
function parsedWhole(editor: EditorBuffer): boolean {
  return syntaxTree(editor.state).length === editor.state.doc.length;
}

afterEach(() => {
  buffer?.destroy();
  host?.remove();
  buffer = null;
  host = null;
});

describe("editing a callout's body in place", () => {
  it("writes every keystroke back and keeps the same editor focused", async ({ skip }) => {
    const editor = await openDrawn();
    expect(body().getAttribute("aria-label")).toBe(calloutTexts.editText);
    body().click();
    const area = host!.querySelector<HTMLTextAreaElement>("textarea.callout-block__editor")!;
    expect(area.value).toBe("mind the step");
    expect(document.activeElement).toBe(area);
    type(area, "mind the step!");
    expect(editor.text).toBe("Intro.\n\n> [!TIP]- Careful\n> mind the step!\n\nAfter.\n");
    if (!parsedWhole(editor)) skip("the parse was cut short; the block was drawn anew");
    type(area, "mind the step!\n\nand the gap");
    expect(editor.text).toBe(
      "Intro.\n\n> [!TIP]- Careful\n> mind the step!\n>\n> and the gap\n\nAfter.\n",
    );
    expect(area.isConnected).toBe(true);
    expect(document.activeElement).toBe(area);
  });

  it("shows the lines again when the writer leaves, and draws anew on an outside change", async () => {
    const editor = await openDrawn();
    body().click();
    const area = host!.querySelector<HTMLTextAreaElement>("textarea")!;
    type(area, "changed");
    area.blur();
    expect(host!.querySelector("textarea")).toBeNull();
    await eventually(() => expect(body().textContent).toBe("changed"));
    const at = editor.text.indexOf("changed");
    editor.dispatch({ changes: { from: at, insert: "really " } });
    await eventually(() => expect(body().textContent).toBe("really changed"));
  });

  it("keeps the block's header working on the edited block", async () => {
    const editor = await openDrawn();
    body().click();
    type(host!.querySelector<HTMLTextAreaElement>("textarea")!, "edited");
    const remove = await eventually(() => {
      const found = host!.querySelector<HTMLButtonElement>(
        `.block-frame[data-kind="callout"] [data-action="delete"]`,
      );
      if (found === null) throw new Error("no header");
      return found;
    });
    remove.click();
    expect(editor.text).toBe("Intro.\n\n\n\nAfter.\n");
  });

  it("offers no editing in the reading view", async () => {
    const editor = await openDrawn();
    editor.dispatch({ effects: setViewMode.of("reading") });
    await eventually(() => expect(body().getAttribute("role")).toBeNull());
    body().click();
    expect(host!.querySelector("textarea")).toBeNull();
  });
});
