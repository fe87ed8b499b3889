// Opening a search hit: the item comes forward in a tab, and once a document's text is shown the
// match is selected and scrolled to the middle of the view.

import { EditorSelection, type EditorState } from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import type { DocumentWorkspace } from "../editing/document-workspace";
import { tabShowing, type TabOpener } from "../pages/open-entry";
import { formatLocator, titleForPath } from "../vault/locator";
import { matchInText } from "./search-results";
import type { SearchHit } from "./search-wire";
import { utf16Range } from "./utf8-offsets";

/** How long a just-opened document may take to show its text before the selection is dropped. */
const showTimeoutMs = 10_000;

/** Whether an editor view in the page shows this state, so scrolling it has an effect. */
function isOnScreen(state: EditorState): boolean {
  for (const element of document.querySelectorAll<HTMLElement>(".cm-editor")) {
    if (EditorView.findFromDOM(element)?.state === state) return true;
  }
  return false;
}

export function openItem(shell: TabOpener, vaultId: string, path: string, kind: string): string {
  const locator = formatLocator(vaultId, path);
  const target = {
    kind: kind === "canvas" ? "canvas" : kind === "markdown" ? "editor" : "resource",
    title: titleForPath(path),
    locator,
  };
  const showing = tabShowing(shell.state, target);
  if (showing !== null) shell.activateTab(showing.paneId, showing.tabId);
  else shell.navigate(target, "current");
  return locator;
}

/** Selects the hit's match in the document at `locator` once its tab shows the text. */
export function selectWhenShown(
  documents: DocumentWorkspace,
  locator: string,
  hit: SearchHit,
  query: string,
): () => void {
  let done = false;
  let frame = 0;
  const started = Date.now();
  const attempt = () => {
    if (done) return;
    const model = documents.activeModel();
    const phase = model?.getSnapshot().phase;
    const buffer = model?.buffer;
    if (
      model?.locator === locator &&
      (phase === "ready" || phase === "unstored") &&
      buffer !== undefined &&
      isOnScreen(buffer.state)
    ) {
      done = true;
      const text = buffer.state.doc.toString();
      const located =
        hit.byteLocation === null
          ? null
          : utf16Range(text, hit.byteLocation.start, hit.byteLocation.end);
      const range = matchInText(text, query, located, hit.line);
      if (range !== null) {
        buffer.dispatch({
          selection: EditorSelection.single(range.from, range.to),
          effects: EditorView.scrollIntoView(range.from, { y: "center" }),
        });
      }
      buffer.focus();
      return;
    }
    if (Date.now() - started > showTimeoutMs) {
      done = true;
      return;
    }
    frame = requestAnimationFrame(attempt);
  };
  attempt();
  return () => {
    done = true;
    cancelAnimationFrame(frame);
  };
}
