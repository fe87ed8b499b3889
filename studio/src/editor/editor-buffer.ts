// The text buffer of one Markdown document: a CodeMirror state holding the whole file (front
// matter included), the line breaks it came with, and a revision that rises with every change.
// The buffer works without a view (tests, measurements, tabs not on screen); a view is created
// the first time it is shown and moved between the places that show it. The writing surface
// (widgets, styling, views and the features around them) is installed on every buffer.

import { defaultKeymap, history, historyKeymap } from "@codemirror/commands";
import {
  Compartment,
  EditorSelection,
  EditorState,
  MapMode,
  StateField,
  Transaction,
  type Extension,
  type TransactionSpec,
} from "@codemirror/state";
import { EditorView, keymap } from "@codemirror/view";
import { exceedsBlockBudget, remeasureChangeSize } from "./block-budget";
import { initialCaret } from "./caret";
import { generatedId } from "./ids";
import { joinLineBreaks, splitLineBreaks, type LineEnding, type OddBreak } from "./line-endings";
import { editorTexts } from "./messages";
import { setFrozen, studioChange } from "./surface/edit-lock";
import { markdownLanguageSupport } from "./surface/markdown-language";
import { surfaceExtensions } from "./surface/surface-extensions";
import { WritingSurface } from "./surface/writing-surface";

/** Odd breaks follow the text through edits; a break whose "\n" is deleted is forgotten. */
const oddBreaksField = StateField.define<readonly OddBreak[]>({
  create: () => [],
  update(breaks, tr) {
    if (!tr.docChanged || breaks.length === 0) return breaks;
    const kept: OddBreak[] = [];
    for (const odd of breaks) {
      const pos = tr.changes.mapPos(odd.pos, 1, MapMode.TrackAfter);
      if (pos !== null) kept.push(pos === odd.pos ? odd : { pos, text: odd.text });
    }
    return kept;
  },
});

/** Serialises a state with the line breaks its file had. */
export function serialiseState(state: EditorState, lineEnding: LineEnding): string {
  const doc = state.doc;
  return joinLineBreaks(
    doc.length,
    (from, to, separator) => doc.sliceString(from, to, separator),
    lineEnding,
    state.field(oddBreaksField),
  );
}

export interface PersistenceSnapshot {
  readonly documentId: string;
  readonly text: string;
  readonly revision: number;
}

export interface BufferChange {
  /** Characters inserted plus characters removed. */
  readonly size: number;
}

export interface EditorBufferOptions {
  readonly text: string;
  readonly onChange?: (change: BufferChange) => void;
  readonly onBlur?: () => void;
  /** Extra extensions (the writing surface adds its own later). */
  readonly extensions?: Extension;
}

function changeSize(transactions: readonly Transaction[]): number {
  let size = 0;
  for (const tr of transactions) {
    tr.changes.iterChanges((fromA, toA, _fromB, _toB, inserted) => {
      size += toA - fromA + inserted.length;
    });
  }
  return size;
}

/** The Markdown language, left out while one block is too large to parse on every keystroke. */
export function markdownExtensions(parsing: boolean): Extension {
  return parsing ? markdownLanguageSupport() : [];
}

export class EditorBuffer {
  /** The buffer's own id, for the writing surface; not the file's `tavo_id`. */
  readonly id = generatedId("doc");
  readonly lineEnding: LineEnding;
  /** What the program around the document uses of its writing surface. */
  readonly surface: WritingSurface;
  private detachedState: EditorState;
  private view: EditorView | null = null;
  private readonly hosts: HTMLElement[] = [];
  private readonly language = new Compartment();
  private readonly options: EditorBufferOptions;
  private currentRevision = 0;
  private cleanRevision = 0;
  private paused: boolean;
  private destroyed = false;

  constructor(options: EditorBufferOptions) {
    this.options = options;
    const split = splitLineBreaks(options.text);
    this.lineEnding = split.lineEnding;
    this.paused = exceedsBlockBudget(split.content);
    this.detachedState = EditorState.create({
      doc: split.content,
      selection: EditorSelection.cursor(initialCaret(split.content)),
      extensions: [
        oddBreaksField.init(() => split.oddBreaks),
        history(),
        keymap.of([...defaultKeymap, ...historyKeymap]),
        EditorView.lineWrapping,
        EditorView.contentAttributes.of({ "aria-label": editorTexts.label }),
        EditorView.domEventHandlers({ blur: () => void this.options.onBlur?.() }),
        this.language.of(markdownExtensions(!this.paused)),
        surfaceExtensions({ documentId: this.id }),
        options.extensions ?? [],
      ],
    });
    const buffer = this;
    this.surface = new WritingSurface({
      id: this.id,
      get state() {
        return buffer.state;
      },
      get text() {
        return buffer.text;
      },
      get revision() {
        return buffer.revision;
      },
      get view() {
        return buffer.view;
      },
      dispatch: (spec) => this.dispatch(spec),
    });
  }

  get state(): EditorState {
    return this.view?.state ?? this.detachedState;
  }

  /** The file text this buffer would write: breaks as loaded, new lines in the dominant ending. */
  get text(): string {
    return serialiseState(this.state, this.lineEnding);
  }

  get revision(): number {
    return this.currentRevision;
  }

  get isClean(): boolean {
    return this.cleanRevision === this.currentRevision;
  }

  /** True while one block is too large for the Markdown language to follow each keystroke. */
  get highlightingPaused(): boolean {
    return this.paused;
  }

  snapshot(documentId: string): PersistenceSnapshot {
    return { documentId, text: this.text, revision: this.currentRevision };
  }

  /** The text of `revision` reached the Vault. */
  markClean(revision: number): void {
    this.cleanRevision = revision;
  }

  /** Applies a change made by the Studio rather than typed by the writer. */
  dispatch(spec: TransactionSpec): void {
    if (this.destroyed) return;
    if (this.view !== null) this.view.dispatch(spec);
    else this.apply([this.detachedState.update(spec)]);
  }

  /** Puts text in front of the document without an undo step (undo must not take it away). */
  prepend(text: string): void {
    if (text === "") return;
    this.dispatch({
      changes: { from: 0, insert: text },
      annotations: [Transaction.addToHistory.of(false), studioChange.of(true)],
    });
  }

  /** Freezes the text while the program waits for the writer (a close notice is open). */
  setReadOnly(readOnly: boolean): void {
    this.dispatch({ effects: setFrozen.of(readOnly) });
  }

  private apply(transactions: readonly Transaction[]): void {
    const last = transactions[transactions.length - 1];
    if (last === undefined) return;
    if (this.view === null) this.detachedState = last.state;
    if (transactions.some((tr) => tr.docChanged)) {
      this.currentRevision += 1;
      const size = changeSize(transactions);
      if (size >= remeasureChangeSize) this.remeasure();
      this.options.onChange?.({ size });
    }
    this.surface.noteTransactions(transactions);
  }

  private remeasure(): void {
    const paused = exceedsBlockBudget(this.state.doc.toString());
    if (paused === this.paused) return;
    this.paused = paused;
    const effects = this.language.reconfigure(markdownExtensions(!paused));
    if (this.view !== null) this.view.dispatch({ effects });
    else this.detachedState = this.detachedState.update({ effects }).state;
  }

  // --- Showing -----------------------------------------------------------------------------

  /** Shows the editor in `host`; the most recent host shows it when several ask. */
  attach(host: HTMLElement): void {
    if (this.destroyed) return;
    this.hosts.push(host);
    if (this.view === null) {
      this.view = new EditorView({
        state: this.detachedState,
        parent: host,
        dispatchTransactions: (transactions, view) => {
          view.update(transactions);
          this.apply(transactions);
        },
      });
    } else {
      host.append(this.view.dom);
      this.view.requestMeasure();
    }
  }

  detach(host: HTMLElement): void {
    const index = this.hosts.lastIndexOf(host);
    if (index < 0) return;
    this.hosts.splice(index, 1);
    if (this.view === null) return;
    const previous = this.hosts[this.hosts.length - 1];
    if (previous !== undefined) {
      previous.append(this.view.dom);
      this.view.requestMeasure();
    } else {
      this.view.dom.remove();
    }
  }

  focus(): void {
    this.view?.focus();
  }

  get hasFocus(): boolean {
    return this.view?.hasFocus ?? false;
  }

  destroy(): void {
    if (this.destroyed) return;
    this.destroyed = true;
    if (this.view !== null) {
      this.detachedState = this.view.state;
      this.view.destroy();
      this.view = null;
    }
    this.hosts.length = 0;
  }
}
