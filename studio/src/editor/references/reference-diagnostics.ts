// Checks the links and images of a document a short while after the writer stops typing,
// underlines what will not work and hands the list to the references panel. The check reads the
// syntax tree the Markdown language already keeps and never runs on the keystroke itself.

import { ensureSyntaxTree, language, syntaxTree } from "@codemirror/language";
import { StateEffect, StateField, type EditorState, type Extension } from "@codemirror/state";
import {
  Decoration,
  EditorView,
  ViewPlugin,
  type DecorationSet,
  type PluginValue,
  type ViewUpdate,
} from "@codemirror/view";
import { referenceTexts } from "./messages";
import { scanReferences, type ReferenceDiagnostic } from "./reference-scan";
import {
  referenceStoreFor,
  releaseReferenceStore,
  type ReferenceEntry,
  type SurfaceEditor,
} from "./reference-store";
import "./references.css";

/** Quiet time after the last change before the references are checked again. */
export const referenceCheckDelayMs = 400;
/** How long one check may spend finishing the parse before it settles for what is parsed. */
const parseBudgetMs = 60;

const setReferenceDiagnostics = StateEffect.define<readonly ReferenceDiagnostic[]>();

function underline(found: ReferenceDiagnostic): Decoration {
  return Decoration.mark({
    class: `cm-tavo-reference cm-tavo-reference--${found.severity}`,
    attributes: { title: found.message },
    diagnostic: found,
  });
}

/** The underlines; they follow the text between checks and are replaced by each check. */
export const referenceField = StateField.define<DecorationSet>({
  create: () => Decoration.none,
  update(underlines, tr) {
    let next = underlines.map(tr.changes);
    for (const effect of tr.effects) {
      if (effect.is(setReferenceDiagnostics)) {
        next = Decoration.set(
          effect.value.filter((d) => d.to > d.from).map((d) => underline(d).range(d.from, d.to)),
          true,
        );
      }
    }
    return next;
  },
  provide: (field) => EditorView.decorations.from(field),
});

export interface ReferenceCheck {
  readonly diagnostics: readonly ReferenceDiagnostic[];
  /** False while part of the document is still unparsed; another check follows. */
  readonly complete: boolean;
}

/**
 * The reference problems of a state, or none at all while the Markdown language is switched
 * off: the buffer drops it while one block is too large to parse, and checks pause with it.
 */
export function checkReferences(state: EditorState, budgetMs = parseBudgetMs): ReferenceCheck {
  if (state.facet(language) === null) return { diagnostics: [], complete: true };
  const tree = ensureSyntaxTree(state, state.doc.length, budgetMs) ?? syntaxTree(state);
  return {
    diagnostics: scanReferences(tree, state.doc),
    complete: tree.length >= state.doc.length,
  };
}

/** True when the underlines already show exactly these problems (nothing to redraw). */
function underlinesMatch(state: EditorState, diagnostics: readonly ReferenceDiagnostic[]): boolean {
  const shown: ReferenceDiagnostic[] = [];
  state.field(referenceField, false)?.between(0, state.doc.length, (from, to, decoration) => {
    const found = decoration.spec.diagnostic as ReferenceDiagnostic;
    shown.push({ ...found, from, to });
  });
  const drawn = diagnostics.filter((d) => d.to > d.from);
  return (
    shown.length === drawn.length &&
    drawn.every((d, index) => {
      const other = shown[index];
      return other?.from === d.from && other.to === d.to && other.message === d.message;
    })
  );
}

class ReferenceChecker implements PluginValue {
  private timer: ReturnType<typeof setTimeout> | null = null;
  private failed = false;

  constructor(
    private readonly view: EditorView,
    private readonly documentId: string,
    private readonly check: (state: EditorState) => ReferenceCheck,
  ) {
    this.schedule();
  }

  update(update: ViewUpdate): void {
    if (update.docChanged || update.startState.facet(language) !== update.state.facet(language)) {
      this.schedule();
    }
  }

  destroy(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
    releaseReferenceStore(this.documentId);
  }

  private schedule(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = setTimeout(() => this.run(), referenceCheckDelayMs);
  }

  private run(): void {
    this.timer = null;
    let check: ReferenceCheck;
    try {
      check = this.check(this.view.state);
    } catch (error) {
      // A broken check must never get in the way of writing: say so once, show nothing.
      if (!this.failed) console.error(referenceTexts.checkFailed, error);
      this.failed = true;
      check = { diagnostics: [], complete: true };
    }
    this.publish(check.diagnostics);
    if (!check.complete) this.schedule();
  }

  private publish(diagnostics: readonly ReferenceDiagnostic[]): void {
    const { doc } = this.view.state;
    const entries: ReferenceEntry[] = diagnostics.map((diagnostic) => ({
      diagnostic,
      line: doc.lineAt(Math.min(diagnostic.from, doc.length)).number,
    }));
    if (!underlinesMatch(this.view.state, diagnostics)) {
      this.view.dispatch({ effects: setReferenceDiagnostics.of(diagnostics) });
    }
    referenceStoreFor(this.documentId).publish(entries);
  }
}

/** The surface feature: underlines, the delayed check and the panel's list. */
export function referenceDiagnostics(
  documentId: string,
  check: (state: EditorState) => ReferenceCheck = checkReferences,
): Extension {
  return [
    referenceField,
    ViewPlugin.define((view) => new ReferenceChecker(view, documentId, check)),
  ];
}

/** Puts the caret where a listed problem now is (it may have moved since the check) and shows it. */
export function revealReference(editor: SurfaceEditor, found: ReferenceDiagnostic): void {
  const state = editor.state;
  let position = Math.min(found.from, state.doc.length);
  state.field(referenceField, false)?.between(0, state.doc.length, (from, _to, decoration) => {
    if (decoration.spec.diagnostic !== found) return undefined;
    position = from;
    return false;
  });
  editor.dispatch({
    selection: { anchor: position },
    effects: EditorView.scrollIntoView(position, { y: "center" }),
  });
  editor.focus();
}
