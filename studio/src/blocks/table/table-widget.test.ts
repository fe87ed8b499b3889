// @vitest-environment happy-dom
// The table widget on the real writing surface: each structured change reaches the text as the
// aligned table, view-only changes leave the text alone, and reading shows no controls.
import { undo } from "@codemirror/commands";
import { ensureSyntaxTree, syntaxTree } from "@codemirror/language";
import { afterEach, describe, expect, it, vi } from "vitest";
import { EditorBuffer } from "../../editor/editor-buffer";
import { setViewMode } from "../../editor/surface/view-mode";
import "./index";
import { tableTexts } from "./messages";
import { renderTable } from "./table-block";

const tableSource = "| Item | Status |\n|---|---|\n| item 10 | done |\n| item 2 | waiting |";
const text = `Intro.\n\n${tableSource}\n\nAfter.\n`;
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

function widget(): HTMLElement {
  const found = host?.querySelector<HTMLElement>(".table-block");
  if (found === null || found === undefined) throw new Error("no table widget");
  return found;
}

function button(label: string, within: ParentNode = widget()): HTMLButtonElement {
  const found = [...within.querySelectorAll<HTMLButtonElement>("button")].find(
    (b) => b.getAttribute("aria-label") === label || b.textContent === label,
  );
  if (found === undefined) throw new Error(`no button ${label}`);
  return found;
}

function cell(row: number, column: number): HTMLElement {
  return widget().querySelector<HTMLElement>(`td[data-row="${row}"][data-column="${column}"]`)!;
}

function shownRows(): string[] {
  return [...widget().querySelectorAll("tbody tr")].map((tr) =>
    [...tr.querySelectorAll("td[data-column]")].map((td) => td.textContent).join(","),
  );
}

function key(target: HTMLElement, name: string) {
  target.dispatchEvent(new KeyboardEvent("keydown", { key: name, bubbles: true }));
}

function editCell(row: number, column: number, value: string, finish = "Enter") {
  cell(row, column).click();
  const input = cell(row, column).querySelector("input")!;
  input.value = value;
  key(input, finish);
}

/**
 * Whether the editor's parse covered the whole text after the last change. A parse cut short by
 * its time budget (a busy machine) leaves the block out until the parse catches up, and the
 * block is then drawn anew; only after a whole parse does keeping the focus say anything.
 */
function parsedWhole(editor: EditorBuffer): boolean {
  return syntaxTree(editor.state).length === editor.state.doc.length;
}

/** Waits until the widget shows what the text now says. */
const eventually = (check: () => void) => vi.waitFor(check, { timeout: 5000, interval: 10 });

/** Opens the text and waits until its table is drawn. */
async function openDrawn(doc = text): Promise<EditorBuffer> {
  const editor = open(doc);
  await eventually(() => widget());
  return editor;
}

afterEach(() => {
  buffer?.destroy();
  host?.remove();
  buffer = null;
  host = null;
});

describe("editing a table in its widget", () => {
  it("writes an edited cell back as the aligned table, with its pipe escaped", async ({ skip }) => {
    const editor = await openDrawn();
    editCell(0, 0, "first | one");
    expect(editor.text).toBe(
      "Intro.\n\n| Item         | Status  |\n| ------------ | ------- |\n| first \\| one | done    |\n| item 2       | waiting |\n\nAfter.\n",
    );
    await eventually(() => expect(cell(0, 0).textContent).toBe("first | one"));
    if (!parsedWhole(editor)) skip("the parse was cut short; the block was drawn anew");
    expect(document.activeElement).toBe(cell(0, 0));
  });

  it("draws the table anew when undo takes its edit back", async () => {
    const editor = await openDrawn();
    editCell(1, 0, "changed");
    await eventually(() => expect(cell(1, 0).textContent).toBe("changed"));
    undo({ state: editor.state, dispatch: (tr) => editor.dispatch(tr) });
    expect(editor.text).toBe(text);
    await eventually(() => expect(cell(1, 0).textContent).toBe("item 2"));
  });

  it("commits a cell the writer leaves without taking the focus back", async () => {
    const editor = await openDrawn();
    const elsewhere = document.createElement("button");
    document.body.append(elsewhere);
    cell(1, 0).click();
    const input = cell(1, 0).querySelector("input")!;
    input.value = "left behind";
    elsewhere.focus();
    expect(editor.text).toContain("| left behind | waiting |");
    expect(document.activeElement).toBe(elsewhere);
    elsewhere.remove();
  });

  it("cancels an edit with Escape", async () => {
    const editor = await openDrawn();
    editCell(1, 0, "changed", "Escape");
    expect(editor.text).toBe(text);
    await eventually(() => expect(cell(1, 0).textContent).toBe("item 2"));
  });

  it("adds a column from the toolbar", async () => {
    const editor = await openDrawn();
    button(tableTexts.addColumn).click();
    expect(editor.text).toContain(
      "| Item    | Status  | Column 3 |\n| ------- | ------- | -------- |",
    );
    await eventually(() =>
      expect(
        [...widget().querySelectorAll("th .table-block__name")].map((th) => th.textContent),
      ).toEqual(["Item", "Status", "Column 3"]),
    );
  });

  it("sorts only the view, keeps the sort across its own edits, and restores source order", async ({
    skip,
  }) => {
    const editor = await openDrawn();
    const sortBy = (direction: string) => {
      button(tableTexts.columnOptions("Item")).click();
      button(direction).click();
    };
    sortBy(tableTexts.sortAscending);
    expect(shownRows()).toEqual(["item 2,waiting", "item 10,done"]);
    sortBy(tableTexts.sortDescending);
    expect(shownRows()).toEqual(["item 10,done", "item 2,waiting"]);
    button(tableTexts.restoreOrder).click();
    expect(shownRows()).toEqual(["item 10,done", "item 2,waiting"]);
    sortBy(tableTexts.sortAscending);
    expect(editor.text).toBe(text);
    editCell(1, 1, "active");
    expect(editor.text).toContain("| item 2  | active |");
    if (!parsedWhole(editor)) skip("the parse was cut short; the block was drawn anew");
    // The widget's own write-back keeps the view the writer chose.
    expect(shownRows()).toEqual(["item 2,active", "item 10,done"]);
  });

  it("filters rows in the view only", async () => {
    const editor = await openDrawn();
    const filter = widget().querySelector<HTMLInputElement>("input[type=search]")!;
    filter.value = "WAIT";
    filter.dispatchEvent(new Event("input"));
    await eventually(() => expect(shownRows()).toEqual(["item 2,waiting"]));
    expect(editor.text).toBe(text);
  });

  it("moves and deletes rows from a row's menu", async () => {
    const editor = await openDrawn();
    button(tableTexts.rowOptions(1)).click();
    button(tableTexts.moveRowDown).click();
    expect(editor.text).toContain("| item 2  | waiting |\n| item 10 | done    |");
    await eventually(() => button(tableTexts.rowOptions(2)));
    button(tableTexts.rowOptions(2)).click();
    button(tableTexts.deleteRow).click();
    expect(editor.text).not.toContain("item 10");
  });

  it("draws status cells as badges", async () => {
    await openDrawn();
    const badge = cell(0, 1).querySelector<HTMLElement>(".table-badge");
    expect(badge?.dataset.tone).toBe("green");
    await eventually(() =>
      expect(cell(1, 1).querySelector<HTMLElement>(".table-badge")?.dataset.tone).toBe("yellow"),
    );
  });

  it("renames the table and switches it to the structured form", async () => {
    const editor = await openDrawn();
    button(tableTexts.tableOptions).click();
    button(tableTexts.renameTable).click();
    const input = widget().querySelector<HTMLInputElement>(".table-block__caption input")!;
    input.value = "Books <2>";
    key(input, "Enter");
    expect(editor.text).toContain('<!--tavo:table {"title":"Books \\u003c2\\u003e"}-->\n| Item');
    await eventually(() => expect(widget().dataset.presentation).toBe("structured"));
    await eventually(() =>
      expect(widget().querySelector(".table-block__caption")?.textContent).toBe("Books <2>"),
    );
  });

  it("adds the chart drawn from the table after it", async () => {
    const editor = await openDrawn();
    button(tableTexts.visualization).click();
    await expect.poll(() => editor.text.includes("```tavo-chart")).toBe(true);
    expect(editor.text.startsWith(`Intro.\n\n${tableSource}\n\n\`\`\`tavo-chart\n`)).toBe(true);
  });

  it("offers no controls in the reading view", async () => {
    const editor = await openDrawn();
    editor.dispatch({ effects: setViewMode.of("reading") });
    await eventually(() => expect(widget().querySelectorAll("button, input")).toHaveLength(0));
    cell(0, 0).click();
    await eventually(() => expect(cell(0, 0).querySelector("input")).toBeNull());
  });
});

describe("a table that needs attention", () => {
  it("shows the delimiter error and still draws every column", () => {
    const { dom } = renderTable("| a | b |\n|---|---|---|\n| 1 | 2 | 3 |");
    expect(dom.querySelector('[data-severity="error"]')?.textContent).toBe(
      tableTexts.delimiterMismatch(3, 2),
    );
    expect(dom.querySelectorAll("th")).toHaveLength(3);
  });
});
