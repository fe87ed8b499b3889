import { describe, expect, it } from "vitest";
import type { CommandHost } from "./command-host";
import { runCommand } from "./define";
import { reasons } from "./messages";
import { commandsOn, editorCommands, mainToolbarGroups } from "./registry";
import { commandById } from "./test-states";
import { commandKeyBindings, shortcutLabel } from "./shortcuts";
import { marked, stateOf } from "./test-states";
import type { CommandContext, CommandStatus, EditorCommand } from "./types";
import { setViewMode } from "../editor/surface/view-mode";

function command(id: string): EditorCommand {
  const found = commandById(id);
  if (found === undefined) throw new Error(`no command ${id}`);
  return found;
}

function statusOf(id: string, text: string, host: CommandHost = {}): CommandStatus {
  return command(id).evaluate({ state: stateOf(text), host });
}

describe("a read-only view", () => {
  const reading = stateOf("Some ⟨text⟩ here");
  const state = reading.update({ effects: setViewMode.of("reading") }).state;
  const host: CommandHost = {
    openFind: () => undefined,
    focusLayout: { isTotalFocus: () => false, toggle: () => undefined },
  };

  it("disables every entry outside the view category except Find", () => {
    for (const entry of editorCommands) {
      const status = entry.evaluate({ state, host });
      // Find, the views and sync act on no text, so a read-only view leaves them to their own rules.
      if (entry.category === "view" || entry.id === "document.find") {
        expect(status, entry.id).toMatchObject({ status: "available" });
      } else if (entry.id.startsWith("sync.")) {
        expect(status, entry.id).not.toEqual({ status: "disabled", reason: reasons.readOnly });
      } else {
        expect(status, entry.id).toEqual({ status: "disabled", reason: reasons.readOnly });
      }
    }
  });

  it("marks the current view as the active one", () => {
    expect(command("view.reading").evaluate({ state, host })).toEqual({
      status: "available",
      active: true,
    });
    expect(command("view.source").evaluate({ state, host })).toEqual({
      status: "available",
      active: false,
    });
  });
});

describe("inside a fenced code block", () => {
  const inside = "Intro\n\n```js\nlet a‸ = 1;\n```\n";
  const blocked = [
    "text.paragraph",
    "text.heading.2",
    "text.bold",
    "text.italic",
    "link.url",
    "list.bullet",
    "list.numbered",
    "list.task",
    "structure.callout.note",
    "structure.divider",
    "data.chart",
    "data.table-basic",
  ];

  it.each(blocked)("%s is offered but disabled", (id) => {
    expect(statusOf(id, inside)).toEqual({ status: "disabled", reason: reasons.insideCodeBlock });
  });

  it("refuses a second code block with its own reason", () => {
    expect(statusOf("code.block", inside)).toEqual({
      status: "disabled",
      reason: reasons.alreadyInCodeBlock,
    });
  });

  it.each([
    ["on the opening fence", "Intro\n\n```j‸s\nlet a = 1;\n```\n"],
    ["at the end of the closing fence", "Intro\n\n```js\nlet a = 1;\n```‸\n"],
  ])("counts the caret %s as inside", (_where, text) => {
    expect(statusOf("text.heading.2", text)).toMatchObject({ status: "disabled" });
  });

  it("applies the same entries outside the block", () => {
    for (const id of blocked) {
      expect(statusOf(id, "Intro‸\n\n```js\nlet a = 1;\n```\n"), id).toMatchObject({
        status: "available",
      });
    }
  });
});

describe("missing capabilities", () => {
  it.each([
    ["tavo.canvas", reasons.canvasNotConnected],
    ["review.comment", reasons.comments],
    ["document.export", reasons.exports],
    ["insert.more", reasons.moreToInsert],
    ["invoke.thinking", reasons.notConnected("Thinking")],
    ["invoke.search", reasons.notConnected("Web Search")],
    ["invoke.wisp", reasons.wispUnavailable],
    ["invoke.quarry", reasons.quarryUnavailable],
    ["view.focus", reasons.noFocusLayout],
    ["media.image", reasons.notInThisEditor],
    ["document.find", reasons.notInThisEditor],
  ])("%s without its host says %j", (id, reason) => {
    expect(statusOf(id, "Text‸")).toEqual({ status: "missing-capability", reason });
  });

  it("applies once the host offers what the entry needs", () => {
    const host: CommandHost = {
      openWisp: () => undefined,
      openQuarry: () => undefined,
      openFind: () => undefined,
      openInsertion: () => undefined,
      focusLayout: { isTotalFocus: () => true, toggle: () => undefined },
    };
    for (const id of [
      "invoke.wisp",
      "invoke.quarry",
      "document.find",
      "media.image",
      "media.file",
    ]) {
      expect(statusOf(id, "Text‸", host), id).toMatchObject({ status: "available" });
    }
    expect(statusOf("view.focus", "Text‸", host)).toEqual({ status: "available", active: true });
  });
});

describe("running a command", () => {
  function contextOn(text: string, host: CommandHost = {}) {
    let state = stateOf(text);
    const context: CommandContext = {
      get state() {
        return state;
      },
      host,
      view: null,
      dispatch: (spec) => {
        state = state.update(spec).state;
      },
    };
    return { context, text: () => marked(state) };
  }

  it("changes nothing when the entry is disabled", () => {
    const { context, text } = contextOn("```\nco‸de\n```");
    expect(runCommand(command("text.heading.2"), context).status).toBe("disabled");
    expect(text()).toBe("```\nco‸de\n```");
  });

  it("writes the entry's change when it is available", () => {
    const { context, text } = contextOn("Ti‸tle");
    runCommand(command("text.heading.2"), context);
    expect(text()).toBe("## Ti‸tle");
  });

  it("switches the view through the view-mode effect", () => {
    const { context } = contextOn("Text");
    runCommand(command("view.source"), context);
    expect(command("view.source").evaluate(context)).toEqual({ status: "available", active: true });
  });
});

describe("surfaces and shortcuts", () => {
  it("lists the Advanced Toolbar in its order", () => {
    expect(commandsOn("advanced").map((c) => c.id)).toEqual([
      "document.find",
      "private.document",
      "private.selection",
      "invoke.wisp",
      "invoke.quarry",
      "invoke.thinking",
      "invoke.search",
      "scientific.math",
      "tavo.wisp",
      "tavo.quarry",
      "data.chart",
      "structure.contents",
      "structure.divider",
      "tavo.canvas",
      "sync.now",
      "sync.pause",
      "sync.resume",
    ]);
  });

  it("groups the main toolbar, with only three heading levels", () => {
    const groups = mainToolbarGroups();
    expect(groups.map((g) => g.group)).toEqual([
      "block-style",
      "inline",
      "link",
      "lists",
      "insert",
      "review",
      "output",
      "view",
    ]);
    expect(groups[0]?.commands.map((c) => c.id)).toEqual([
      "text.paragraph",
      "text.heading.1",
      "text.heading.2",
      "text.heading.3",
    ]);
    expect(groups[4]?.commands.map((c) => c.id)).toEqual([
      "media.image",
      "media.file",
      "data.table-basic",
      "code.block",
    ]);
  });

  it("binds every entry that has both a shortcut and an action", () => {
    const bound = commandKeyBindings(editorCommands).map((binding) => binding.key);
    const expected = editorCommands
      .filter((c) => c.shortcut !== undefined && c.execute !== undefined)
      .map((c) => c.shortcut);
    expect(bound).toEqual(expected);
    expect(bound).toContain("Mod-Alt-2");
    expect(bound).toContain("Mod-f");
    expect(new Set(bound).size).toBe(bound.length);
  });

  it.each([
    ["Mod-Alt-1", false, "Ctrl+Alt+1"],
    ["Mod-b", false, "Ctrl+B"],
    ["Mod-Shift-8", false, "Ctrl+Shift+8"],
    ["Mod-]", false, "Ctrl+]"],
    ["Mod-Alt-1", true, "⌘⌥1"],
    ["Mod-Shift-7", true, "⌘⇧7"],
  ])("%s (Apple: %s) is drawn %j", (shortcut, apple, label) => {
    expect(shortcutLabel(shortcut, apple)).toBe(label);
  });
});
