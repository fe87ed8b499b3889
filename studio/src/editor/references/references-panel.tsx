// The list of reference problems under a document's editor; choosing one jumps to its place.
// Nothing is drawn while the document has none.

import { CircleAlert, TriangleAlert } from "lucide-react";
import { useStore } from "../../shell/use-store";
import { referenceTexts } from "./messages";
import { revealReference } from "./reference-diagnostics";
import { referenceStoreFor, type SurfaceEditor } from "./reference-store";

export function ReferencesPanel({ editor }: { editor: SurfaceEditor }) {
  const entries = useStore(referenceStoreFor(editor.id));
  if (entries.length === 0) return null;
  return (
    <section className="references-panel" aria-label={referenceTexts.panelLabel}>
      <h2 className="references-panel__title">{referenceTexts.panelLabel}</h2>
      <ul className="references-panel__list">
        {entries.map((entry) => {
          const { diagnostic } = entry;
          const Drawing = diagnostic.severity === "error" ? CircleAlert : TriangleAlert;
          return (
            <li key={`${diagnostic.from}:${diagnostic.to}:${diagnostic.message}`}>
              <button
                type="button"
                className="references-panel__entry"
                data-severity={diagnostic.severity}
                onClick={() => revealReference(editor, diagnostic)}
              >
                <Drawing className="references-panel__icon" aria-hidden="true" />
                <span className="references-panel__message">{diagnostic.message}</span>
                <span className="references-panel__line">{referenceTexts.line(entry.line)}</span>
              </button>
            </li>
          );
        })}
      </ul>
    </section>
  );
}
