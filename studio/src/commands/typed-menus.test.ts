// @vitest-environment happy-dom
import { history, undo } from "@codemirror/commands";
import { EditorSelection, EditorState } from "@codemirror/state";
import { EditorView, runScopeHandlers } from "@codemirror/view";
import { afterEach, describe, expect, it, vi } from "vitest";
import { editorCommandHost, hostFor, type CommandHost } from "./command-host";
import { editorCommandsExtension } from "./commands-extension";
import { mentionMenuModel } from "./mention-menu";
import { reasons } from "./messages";
import { slashMenuModel } from "./slash-menu";
import { commandTestExtensions } from "./test-states";

const views: EditorView[] = [];
afterEach(() => {
  for (const view of views.splice(0)) view.destroy();
});

/** An editor showing `marked`, the caret at "‸" or else at the end. */
function editor(marked: string, host: CommandHost = {}): EditorView {
  const caret = marked.indexOf("‸");
  const doc = marked.replace("‸", "");
  const view = new EditorView({
    state: EditorState.create({
      doc,
      selection: EditorSelection.cursor(caret < 0 ? doc.length : caret),
      extensions: [
        commandTestExtensions,
        history(),
        editorCommandsExtension(),
        editorCommandHost.of(host),
      ],
    }),
    parent: document.body,
  });
  views.push(view);
  return view;
}

/** Types `text` at the caret one character at a time, as the keyboard would. */
function type(view: EditorView, text: string): void {
  for (const character of text) {
    const at = view.state.selection.main.head;
    view.dispatch({
      changes: { from: at, insert: character },
      selection: EditorSelection.cursor(at + 1),
      userEvent: "input.type",
    });
  }
}

const apple = /Mac/.test(navigator.platform);

/** Presses a key in the editor; answers whether the editor took it. */
function press(view: EditorView, key: string, modifiers: { mod?: boolean; alt?: boolean } = {}) {
  const event = new KeyboardEvent("keydown", {
    key,
    ctrlKey: modifiers.mod === true && !apple,
    metaKey: modifiers.mod === true && apple,
    altKey: modifiers.alt === true,
    bubbles: true,
    cancelable: true,
  });
  return runScopeHandlers(view, event, "editor");
}

function slashOpen(view: EditorView): boolean {
  return slashMenuModel(view.state, hostFor(view.state)) !== null;
}

describe("opening the slash menu", () => {
  it.each([
    ["after a blank", "Some text ", true],
    ["at a line start", "Some text\n", true],
    ["at the very start", "", true],
    ["right after a letter", "and/or", false],
    ["inside inline code", "Use `a ‸ b`", false],
    ["inside a fenced block", "```\ncode ", false],
  ])("%s: %s", (_where, before, opens) => {
    const view = editor(before);
    type(view, "/");
    expect(slashOpen(view)).toBe(opens);
  });

  it("does not open for a slash that arrives with other text", () => {
    const view = editor("Text ");
    view.dispatch({ changes: { from: 5, insert: "a/" }, userEvent: "input.paste" });
    expect(slashOpen(view)).toBe(false);
  });

  it.each([
    ["a blank in the query", (view: EditorView) => type(view, "he ")],
    [
      "the caret before the slash",
      (view: EditorView) => view.dispatch({ selection: EditorSelection.cursor(5) }),
    ],
    ["the slash deleted", (view: EditorView) => view.dispatch({ changes: { from: 5, to: 6 } })],
  ])("closes on %s", (_why, act) => {
    const view = editor("Text ");
    type(view, "/");
    act(view);
    expect(slashOpen(view)).toBe(false);
  });

  it("hides while nothing matches and shows again when the query matches", () => {
    const view = editor("");
    type(view, "/zzz");
    expect(slashOpen(view)).toBe(false);
    view.dispatch({ changes: { from: 1, to: 4 } });
    expect(slashOpen(view)).toBe(true);
  });
});

describe("choosing from the slash menu", () => {
  it("writes the heading in place of the slash and its query, as one undo step", () => {
    const view = editor("Intro\n");
    type(view, "/h2");
    expect(press(view, "Enter")).toBe(true);
    expect(view.state.doc.toString()).toBe("Intro\n## ");
    expect(view.state.selection.main.head).toBe(view.state.doc.length);
    undo(view);
    expect(view.state.doc.toString()).toBe("Intro\n/h2");
  });

  it("moves the highlight with the arrows and runs the highlighted entry", () => {
    const view = editor("");
    type(view, "/head");
    press(view, "ArrowDown");
    press(view, "Enter");
    expect(view.state.doc.toString()).toBe("## ");
  });

  it("opens a tool group with the keyboard and runs an entry in it", () => {
    const view = editor("");
    type(view, "/");
    press(view, "ArrowDown"); // Headings
    press(view, "ArrowRight");
    press(view, "ArrowDown");
    press(view, "ArrowDown");
    press(view, "Enter");
    expect(view.state.doc.toString()).toBe("### ");
  });

  it("leaves a disabled entry alone and keeps the menu open", () => {
    const view = editor("- only item\n");
    view.dispatch({ selection: EditorSelection.cursor(11) });
    type(view, " /incr");
    const model = slashMenuModel(view.state, hostFor(view.state));
    expect(model?.rows[0]).toMatchObject({
      kind: "command",
      status: { status: "disabled", reason: reasons.firstItemCannotNest },
    });
    press(view, "Enter");
    expect(view.state.doc.toString()).toBe("- only item /incr\n");
    expect(slashOpen(view)).toBe(true);
  });

  it("opens the insertion dialog for an image after taking the slash away", () => {
    const openInsertion = vi.fn();
    const view = editor("", { openInsertion });
    type(view, "/image");
    press(view, "Enter");
    expect(view.state.doc.toString()).toBe("");
    expect(openInsertion).toHaveBeenCalledWith(view, "image");
  });

  it("browses all tools with Alt+A while the menu is open, and only then", () => {
    const openAdvancedToolbar = vi.fn();
    const view = editor("", { openAdvancedToolbar });
    expect(press(view, "a", { alt: true })).toBe(false);
    type(view, "/");
    expect(press(view, "a", { alt: true })).toBe(true);
    expect(openAdvancedToolbar).toHaveBeenCalledTimes(1);
    expect(slashOpen(view)).toBe(false);
  });

  it("closes with Escape, leaving the typed text", () => {
    const view = editor("");
    type(view, "/he");
    expect(press(view, "Escape")).toBe(true);
    expect(slashOpen(view)).toBe(false);
    expect(view.state.doc.toString()).toBe("/he");
    expect(press(view, "Enter")).toBe(false);
  });
});

describe("the @ menu", () => {
  const ids = (view: EditorView) =>
    mentionMenuModel(view.state, hostFor(view.state))?.rows.map((row) => row.command.id);

  it("lists the invoke entries, Thinking only once something is typed", () => {
    const view = editor("Ask ");
    type(view, "@");
    expect(ids(view)).toEqual(["invoke.wisp", "invoke.quarry", "invoke.search"]);
    type(view, "thin");
    expect(ids(view)).toEqual(["invoke.thinking"]);
  });

  it.each([
    ["after a letter", "mail", "@"],
    ["inside a link", "[a ‸ b](https://a.example)", "@"],
    ["past forty characters", "", `@${"a".repeat(41)}`],
    ["with a character outside the query's alphabet", "", "@wisp!"],
  ])("stays closed %s", (_why, before, typed) => {
    const view = editor(before);
    type(view, typed);
    expect(ids(view)).toBeUndefined();
  });

  it("runs the highlighted entry, then removes the @ and its query", () => {
    const openQuarry = vi.fn();
    const view = editor("Ask ", { openWisp: () => undefined, openQuarry });
    type(view, "@q");
    press(view, "Enter");
    expect(openQuarry).toHaveBeenCalledTimes(1);
    expect(view.state.doc.toString()).toBe("Ask ");
  });

  it("cycles with the arrows and closes with Tab", () => {
    const view = editor("");
    type(view, "@");
    press(view, "ArrowUp");
    expect(mentionMenuModel(view.state, hostFor(view.state))?.menu.selected).toBe(2);
    expect(press(view, "Tab")).toBe(true);
    expect(ids(view)).toBeUndefined();
  });
});

describe("shortcuts", () => {
  it("makes a level 2 heading with Mod-Alt-2", () => {
    const view = editor("Title");
    expect(press(view, "2", { mod: true, alt: true })).toBe(true);
    expect(view.state.doc.toString()).toBe("## Title");
  });

  it("consumes the key of a disabled entry and changes nothing", () => {
    const view = editor("```\ncode\n```");
    view.dispatch({ selection: EditorSelection.cursor(6) });
    expect(press(view, "2", { mod: true, alt: true })).toBe(true);
    expect(view.state.doc.toString()).toBe("```\ncode\n```");
  });

  it("toggles bold on the selection with Mod-b", () => {
    const view = editor("one two");
    view.dispatch({ selection: EditorSelection.range(4, 7) });
    press(view, "b", { mod: true });
    expect(view.state.doc.toString()).toBe("one **two**");
    press(view, "b", { mod: true });
    expect(view.state.doc.toString()).toBe("one two");
  });

  it("moves by paragraph with Alt+Down, extending with Shift", () => {
    const view = editor("One\ntwo\n\nThree");
    view.dispatch({ selection: EditorSelection.cursor(0) });
    press(view, "ArrowDown", { alt: true });
    expect(view.state.selection.main.head).toBe(9);
    view.dispatch({ selection: EditorSelection.cursor(0) });
    runScopeHandlers(
      view,
      new KeyboardEvent("keydown", { key: "ArrowDown", altKey: true, shiftKey: true }),
      "editor",
    );
    expect(view.state.selection.main).toMatchObject({ anchor: 0, head: 9 });
  });
});
