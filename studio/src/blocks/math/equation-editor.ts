// Editing a math block: the equation field with its palette and "More math tools". The field's
// TeX is written back when the writer is done (Done, Enter or Escape); undo and redo go to the
// document.

import { redo, undo } from "@codemirror/commands";
import { EditorView } from "@codemirror/view";
import { createEquationField } from "./equation-field";
import { moreMathTools, paletteEntries, type PaletteEntry } from "./math-palette";
import { button, element, write, type MathView } from "./math-view";
import { mathTexts } from "./messages";
import { renderTex } from "./tex-render";

/** What a palette entry looks like once inserted, its slots drawn as placeholder squares. */
export function palettePreview(latex: string): string {
  return latex.replaceAll("#0", "\\square").replaceAll("#?", "\\square");
}

function paletteRow(
  view: MathView,
  entries: readonly PaletteEntry[],
  insert: (latex: string) => void,
) {
  const row = element("div", "math-block__palette-row");
  for (const entry of entries) {
    const item = button(entry.label, null, () => insert(entry.latex));
    item.dataset.latex = entry.latex;
    if (view.engine !== null) {
      const preview = renderTex(view.engine, palettePreview(entry.latex), "inline");
      preview.setAttribute("aria-hidden", "true");
      item.prepend(preview);
    }
    // The field keeps its selection: "#0" takes what the writer had selected.
    item.addEventListener("mousedown", (event) => event.preventDefault());
    row.append(item);
  }
  return row;
}

function closeEditor(view: MathView): void {
  view.editing += 1;
  view.field = null;
  view.editorPanel.replaceChildren();
  view.editorPanel.hidden = true;
}

function runHistory(view: MathView, direction: "undo" | "redo"): void {
  const editor = view.root.closest(".cm-editor");
  const host = editor instanceof HTMLElement ? EditorView.findFromDOM(editor) : null;
  if (host === null) return;
  if (direction === "undo") undo(host);
  else redo(host);
}

export function openEditor(view: MathView, latex: string, fromSuggestion: boolean): void {
  if (view.context.readOnly) return;
  closeEditor(view);
  const attempt = view.editing;
  const panel = view.editorPanel;
  panel.hidden = false;
  panel.setAttribute("aria-busy", "true");
  const commit = () => {
    const field = view.field;
    if (field === null) return;
    const value = field.value();
    closeEditor(view);
    if (value !== view.block.latex || fromSuggestion) {
      write(view, { latex: value, settleSuggestion: fromSuggestion });
    }
  };
  createEquationField({
    latex,
    onLeave: commit,
    onHistory: (direction) => runHistory(view, direction),
  }).then(
    (field) => {
      if (attempt !== view.editing) return;
      view.field = field;
      panel.removeAttribute("aria-busy");
      field.element.setAttribute("aria-label", mathTexts.equationField);
      const palette = element("div", "math-block__palette");
      palette.setAttribute("role", "group");
      palette.setAttribute("aria-label", mathTexts.palette);
      const more = element("div", "math-block__more");
      more.hidden = true;
      more.append(paletteRow(view, moreMathTools, field.insert));
      const moreToggle = button(mathTexts.moreTools, null, () => {
        more.hidden = !more.hidden;
        moreToggle.setAttribute("aria-expanded", String(!more.hidden));
      });
      moreToggle.setAttribute("aria-expanded", "false");
      palette.append(paletteRow(view, paletteEntries, field.insert), moreToggle, more);
      const actions = element("div", "math-block__editor-actions");
      actions.append(
        button(mathTexts.showKeyboard, "keyboard", field.showKeyboard),
        button(mathTexts.done, "accept", commit),
        button(mathTexts.cancel, "close", () => closeEditor(view)),
      );
      panel.replaceChildren(field.element, palette, actions);
      field.focus();
    },
    () => {
      if (attempt !== view.editing) return;
      panel.removeAttribute("aria-busy");
      panel.replaceChildren(element("p", "math-block__note", mathTexts.editorFailed));
    },
  );
}
