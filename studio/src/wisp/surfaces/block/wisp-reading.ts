// A Wisp block where the document cannot be edited: the thread read plainly, "You" and "Wisp"
// turns with their lines, and under an answer that did not complete the sentence that says so.

import { wispSurfaceTexts as texts } from "../../messages";
import { turnNote } from "../../conversation/turn-notes";
import { fromThreadTurn } from "../../threads/turns";
import { blockSourceThread } from "./block-source";

function element<K extends keyof HTMLElementTagNameMap>(tag: K, className: string, text?: string) {
  const node = document.createElement(tag);
  node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

export function wispReading(source: string): HTMLElement {
  const thread = blockSourceThread(source);
  const box = element("div", "wisp-reading");
  if (thread === null || thread.turns.length === 0) {
    box.append(element("p", "wisp-reading__empty", texts.emptyBlock));
    return box;
  }
  for (const turn of thread.turns) {
    const item = element("div", "wisp-reading__turn");
    item.dataset.role = turn.role === "user" ? "you" : "wisp";
    item.append(element("p", "wisp-reading__who", turn.role === "user" ? texts.you : texts.wisp));
    for (const line of turn.lines) item.append(element("p", "wisp-reading__line", line));
    const note = turnNote(fromThreadTurn(turn), undefined);
    if (note !== null) item.append(element("p", "wisp-reading__note", note));
    box.append(item);
  }
  return box;
}
