// What a document's writing surface offers the program around it: the document, changes to it
// and to the selection as they happen, the selection as a snapshot, edits suspended while a
// host works with the text, and revealing a place in the text.

import { type EditorState, type Transaction, type TransactionSpec } from "@codemirror/state";
import type { EditorView } from "@codemirror/view";
import { revealOffset } from "./reveal";
import { rangeTouchesPrivate } from "../private/private-ranges";
import { adjustSuspensions } from "./edit-lock";
import { setSurfaceHost, type SurfaceHost } from "./surface-host";
import { setViewMode, viewModeField, type ViewMode } from "./view-mode";

export interface SurfaceDocument {
  readonly id: string;
  readonly text: string;
  readonly revision: number;
}

/** The selected text and where it is; line numbers count from 1. */
export interface SelectionSnapshot {
  readonly documentId: string;
  readonly revision: number;
  readonly text: string;
  readonly from: number;
  readonly to: number;
  readonly fromLine: number;
  readonly toLine: number;
}

/** What the surface needs of its buffer. */
export interface SurfaceBuffer {
  readonly id: string;
  readonly state: EditorState;
  readonly text: string;
  readonly revision: number;
  readonly view: EditorView | null;
  dispatch(spec: TransactionSpec): void;
}

type Listener = () => void;

export class WritingSurface {
  private readonly documentListeners = new Set<Listener>();
  private readonly selectionListeners = new Set<Listener>();

  constructor(private readonly buffer: SurfaceBuffer) {}

  get document(): SurfaceDocument {
    return { id: this.buffer.id, text: this.buffer.text, revision: this.buffer.revision };
  }

  get viewMode(): ViewMode {
    return this.buffer.state.field(viewModeField);
  }

  setViewMode(mode: ViewMode): void {
    this.buffer.dispatch({ effects: setViewMode.of(mode) });
  }

  /** Called after every document change; returns the unsubscribe function. */
  onDocumentChange(listener: Listener): () => void {
    this.documentListeners.add(listener);
    return () => this.documentListeners.delete(listener);
  }

  /** Called after every change of the selection (a change of the text moves it too). */
  onSelectionChange(listener: Listener): () => void {
    this.selectionListeners.add(listener);
    return () => this.selectionListeners.delete(listener);
  }

  /** The buffer reports what its transactions did. */
  noteTransactions(transactions: readonly Transaction[]): void {
    const docChanged = transactions.some((tr) => tr.docChanged);
    const selectionMoved = docChanged || transactions.some((tr) => tr.selection !== undefined);
    if (docChanged) for (const listener of [...this.documentListeners]) listener();
    if (selectionMoved) for (const listener of [...this.selectionListeners]) listener();
  }

  /** The main selection, or null when it is empty or touches Private text. */
  selectionSnapshot(): SelectionSnapshot | null {
    const state = this.buffer.state;
    const { from, to } = state.selection.main;
    if (from === to || rangeTouchesPrivate(state, from, to)) return null;
    return {
      documentId: this.buffer.id,
      revision: this.buffer.revision,
      text: state.sliceDoc(from, to),
      from,
      to,
      fromLine: state.doc.lineAt(from).number,
      toLine: state.doc.lineAt(to).number,
    };
  }

  /**
   * Whether `text`, selected at `from`, may still leave the document: it is still there (at its
   * place, or the nearest place it moved to) and no part of it has been made Private since.
   */
  excerptShareable(text: string, from: number): boolean {
    const state = this.buffer.state;
    const doc = state.doc.toString();
    let best = -1;
    for (let at = doc.indexOf(text); at >= 0; at = doc.indexOf(text, at + 1)) {
      if (best < 0 || Math.abs(at - from) < Math.abs(best - from)) best = at;
      if (text.length === 0) break;
    }
    return best >= 0 && !rangeTouchesPrivate(state, best, best + text.length);
  }

  /**
   * Makes the text read-only until the returned function is called. Suspensions add up: the text
   * is editable again once every one of them is released; releasing twice does nothing.
   */
  suspendEdits(): () => void {
    this.buffer.dispatch({ effects: adjustSuspensions.of(1) });
    let released = false;
    return () => {
      if (released) return;
      released = true;
      this.buffer.dispatch({ effects: adjustSuspensions.of(-1) });
    };
  }

  /** Puts the caret at `offset` and scrolls it to the centre of the view. */
  revealOffset(offset: number): void {
    this.buffer.dispatch(revealOffset(offset, this.buffer.state.doc.length));
    this.buffer.view?.focus();
  }

  /** The host's services (media, boards, assistants) for the blocks drawn on this surface. */
  setHost(host: SurfaceHost): void {
    this.buffer.dispatch({ effects: setSurfaceHost.of(host) });
  }
}
