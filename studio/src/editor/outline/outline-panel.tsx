// The outline in the left panel's Context tab: the headings of the active document, each a way
// to jump there. It is drawn only while the Context tab shows, and follows typing through the
// tracker rather than on every keystroke.

import { useEffect, useState, useSyncExternalStore } from "react";
import type { DocumentModel } from "../../editing/document-model";
import type { DocumentWorkspace } from "../../editing/document-workspace";
import { useEditing, useShell } from "../../shell/providers";
import { useStore } from "../../shell/use-store";
import { documentHeadings, type DocumentHeading } from "./headings";
import { outlineTexts } from "./messages";
import { OutlineTracker } from "./outline-tracker";
import { revealOffset } from "../surface/reveal";
import "./outline.css";

function Placeholder({ text }: { text: string }) {
  return <p className="panel__placeholder outline__placeholder">{text}</p>;
}

export function OutlinePanel() {
  const documents = useEditing().surface?.documents;
  useStore(useShell());
  if (documents === undefined) return <Placeholder text={outlineTexts.noDocument} />;
  return <ActiveOutline documents={documents} />;
}

function ActiveOutline({ documents }: { documents: DocumentWorkspace }) {
  useStore(documents);
  const model = documents.activeModel();
  if (model === undefined) return <Placeholder text={outlineTexts.noDocument} />;
  return <DocumentOutline model={model} />;
}

function useHeadings(model: DocumentModel): readonly DocumentHeading[] {
  const [headings, setHeadings] = useState<readonly DocumentHeading[]>(() =>
    documentHeadings(model.buffer.state.doc.toString()),
  );
  useEffect(() => {
    const tracker = new OutlineTracker(() => {
      const buffer = model.buffer;
      return { key: buffer, revision: buffer.revision, read: () => buffer.state.doc.toString() };
    }, setHeadings);
    setHeadings(tracker.headings);
    const stop = model.subscribe(() => tracker.changed());
    return () => {
      stop();
      tracker.dispose();
    };
  }, [model]);
  return headings;
}

function DocumentOutline({ model }: { model: DocumentModel }) {
  const phase = useSyncExternalStore(model.subscribe, () => model.getSnapshot().phase);
  const headings = useHeadings(model);
  if (phase !== "ready" && phase !== "unstored")
    return <Placeholder text={outlineTexts.noDocument} />;
  if (headings.length === 0) return <Placeholder text={outlineTexts.noHeadings} />;

  const jump = (index: number) => {
    const buffer = model.buffer;
    // The list may lag behind the text by a moment: the heading's place is read afresh.
    const fresh = documentHeadings(buffer.state.doc.toString());
    const listed = headings[index];
    const heading =
      fresh[index]?.text === listed?.text
        ? fresh[index]
        : (fresh.find((h) => h.text === listed?.text) ?? fresh[index]);
    if (heading === undefined) return;
    buffer.dispatch(revealOffset(heading.from, buffer.state.doc.length));
    buffer.focus();
  };

  return (
    <nav className="outline" aria-label={outlineTexts.label}>
      <ol className="outline__list">
        {headings.map((heading, index) => (
          <li key={`${heading.line}:${heading.text}`} className="outline__item">
            <button
              type="button"
              className="outline__heading"
              data-level={heading.level}
              style={{ paddingLeft: `${8 + (heading.level - 1) * 12}px` }}
              onClick={() => jump(index)}
            >
              {heading.text}
            </button>
          </li>
        ))}
      </ol>
    </nav>
  );
}
