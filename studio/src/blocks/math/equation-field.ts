// The equation field: the math-editing component, loaded on first use and set up for writing in
// a document. No sounds, no menu, no fonts from elsewhere, its keyboard only when asked for; the
// document's undo and redo keys go to the document; copy and cut give plain TeX.

import type { MathfieldElement } from "mathlive";

export interface EquationField {
  readonly element: MathfieldElement;
  readonly value: () => string;
  readonly insert: (latex: string) => void;
  readonly showKeyboard: () => void;
  readonly focus: () => void;
}

export interface EquationFieldOptions {
  readonly latex: string;
  /** Escape or Enter: the writer leaves the field. */
  readonly onLeave: () => void;
  /** Undo or redo pressed in the field; the document handles it. */
  readonly onHistory: (direction: "undo" | "redo") => void;
}

let loading: Promise<typeof MathfieldElement> | null = null;

function loadMathfield(): Promise<typeof MathfieldElement> {
  loading ??= Promise.all([import("mathlive"), import("./katex-styles")])
    .then(([module, styles]) => {
      const field = module.MathfieldElement;
      // The engine's fonts are the field's fonts: with its style sheet installed first the
      // field finds them already known to the page and fetches nothing.
      styles.installKatexStyles();
      field.fontsDirectory = styles.katexFontsFolder();
      field.soundsDirectory = null;
      field.keypressSound = null;
      field.plonkSound = null;
      return field;
    })
    .catch((error: unknown) => {
      loading = null;
      throw error;
    });
  return loading;
}

/** Escape, or a plain Enter: the writer is done with the field. */
export function isLeaveKey(event: KeyboardEvent): boolean {
  if (event.key === "Escape") return true;
  return (
    event.key === "Enter" && !event.shiftKey && !event.ctrlKey && !event.metaKey && !event.altKey
  );
}

export function historyKey(event: KeyboardEvent): "undo" | "redo" | null {
  if (!(event.ctrlKey || event.metaKey) || event.altKey) return null;
  const key = event.key.toLowerCase();
  if (key === "z") return event.shiftKey ? "redo" : "undo";
  if (key === "y" && !event.shiftKey) return "redo";
  return null;
}

function selectedTex(field: MathfieldElement): string {
  return field.selectionIsCollapsed ? field.value : field.getValue(field.selection, "latex");
}

export async function createEquationField(options: EquationFieldOptions): Promise<EquationField> {
  const Field = await loadMathfield();
  const element = new Field();
  element.className = "math-block__field";
  element.defaultMode = "math";
  element.smartMode = false;
  element.mathVirtualKeyboardPolicy = "manual";
  // The menu exists only once the field is in the page; until then right-clicks are refused.
  element.addEventListener("mount", () => (element.menuItems = []), { once: true });
  element.addEventListener(
    "contextmenu",
    (event) => {
      event.preventDefault();
      event.stopPropagation();
    },
    { capture: true },
  );
  element.value = options.latex;
  // Capturing on the element runs before the field's own handlers inside it.
  element.addEventListener(
    "keydown",
    (event) => {
      const history = historyKey(event);
      if (history !== null) {
        event.preventDefault();
        event.stopPropagation();
        options.onHistory(history);
      } else if (isLeaveKey(event)) {
        event.preventDefault();
        event.stopPropagation();
        options.onLeave();
      }
    },
    { capture: true },
  );
  for (const kind of ["copy", "cut"] as const) {
    element.addEventListener(
      kind,
      (event) => {
        event.preventDefault();
        event.stopPropagation();
        event.clipboardData?.setData("text/plain", selectedTex(element));
        if (kind === "cut" && !element.selectionIsCollapsed) {
          element.executeCommand("deleteBackward");
        }
      },
      { capture: true },
    );
  }
  return {
    element,
    value: () => element.value,
    insert: (latex) => {
      element.insert(latex, { format: "latex", selectionMode: "placeholder" });
      element.focus();
    },
    showKeyboard: () => {
      element.focus();
      window.mathVirtualKeyboard.show();
    },
    focus: () => element.focus(),
  };
}
