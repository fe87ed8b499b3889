// The sentence the surface shows when it refused or held back something about Private writing.
// It stands above the text until the next change of the text.

import { StateEffect, StateField } from "@codemirror/state";
import { showPanel, type Panel } from "@codemirror/view";

export const showPrivateNotice = StateEffect.define<string>();

function noticePanel(text: string): () => Panel {
  return () => {
    const dom = document.createElement("div");
    dom.className = "cm-tavo-private-notice";
    dom.setAttribute("role", "status");
    dom.textContent = text;
    return { dom, top: true };
  };
}

export const privateNoticeField = StateField.define<string | null>({
  create: () => null,
  update(notice, tr) {
    let next = tr.docChanged ? null : notice;
    for (const effect of tr.effects) if (effect.is(showPrivateNotice)) next = effect.value;
    return next;
  },
  provide: (field) => showPanel.from(field, (text) => (text === null ? null : noticePanel(text))),
});
