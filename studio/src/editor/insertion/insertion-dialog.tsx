// The small dialog that inserts an image or a file link at the caret. Enter inserts, Escape
// cancels, and either way the caret goes back to the editor. The checks are insertion-text's.

import { useId, useState, type FormEvent } from "react";
import { isEditableView, viewModeField } from "../surface/view-mode";
import type { SurfaceEditor } from "../references/reference-store";
import { useDialogFocus } from "../../shell/use-dialog-focus";
import { useStore } from "../../shell/use-store";
import { insertionDialogFor } from "./insertion-store";
import {
  checkInsertion,
  initialText,
  insertionChange,
  targetWarning,
  type InsertionCheck,
  type InsertionKind,
} from "./insertion-text";
import { insertionTexts } from "./messages";
import "./insertion.css";

export function InsertionDialog({ editor }: { editor: SurfaceEditor }) {
  const store = insertionDialogFor(editor.id);
  const kind = useStore(store);
  if (kind === null) return null;
  const finish = () => {
    store.close();
    editor.focus();
  };
  return <InsertionForm key={kind} kind={kind} editor={editor} onDone={finish} />;
}

function InsertionForm({
  kind,
  editor,
  onDone,
}: {
  kind: InsertionKind;
  editor: SurfaceEditor;
  onDone: () => void;
}) {
  const [target, setTarget] = useState("");
  const [text, setText] = useState(() => initialText(editor.state));
  const [refusal, setRefusal] = useState<Extract<InsertionCheck, { ok: false }> | null>(null);
  const ids = useId();
  const titleId = `${ids}-title`;
  const problemId = `${ids}-problem`;
  const warningId = `${ids}-warning`;
  const warning = targetWarning(target);
  const title = kind === "image" ? insertionTexts.imageTitle : insertionTexts.fileTitle;
  // The target field takes the focus on its own, and closing gives the caret to the editor.
  const onDialogKey = useDialogFocus({ onClose: onDone, giveFocusBack: false });

  const submit = (event: FormEvent) => {
    event.preventDefault();
    const check = checkInsertion(kind, { target, text });
    if (!check.ok) {
      setRefusal(check);
      return;
    }
    const state = editor.state;
    if (!state.readOnly && isEditableView(state.field(viewModeField, false) ?? "continuous")) {
      editor.dispatch(insertionChange(state, check.markdown));
    }
    onDone();
  };

  const describedBy = (field: "target" | "text") =>
    [
      refusal?.field === field ? problemId : "",
      field === "target" && warning !== null ? warningId : "",
    ]
      .filter((id) => id !== "")
      .join(" ") || undefined;

  return (
    <div
      className="insertion-dialog"
      role="dialog"
      aria-modal="true"
      aria-labelledby={titleId}
      onKeyDown={onDialogKey}
    >
      <form className="insertion-dialog__form" onSubmit={submit} noValidate>
        <h2 className="insertion-dialog__title" id={titleId}>
          {title}
        </h2>
        <label className="insertion-dialog__field">
          <span>{insertionTexts.target}</span>
          <input
            type="text"
            name="target"
            autoFocus
            spellCheck={false}
            value={target}
            aria-invalid={refusal?.field === "target"}
            aria-describedby={describedBy("target")}
            onChange={(event) => {
              setTarget(event.target.value);
              setRefusal(null);
            }}
          />
        </label>
        <label className="insertion-dialog__field">
          <span>{kind === "image" ? insertionTexts.description : insertionTexts.label}</span>
          <input
            type="text"
            name="text"
            value={text}
            placeholder={kind === "file" ? insertionTexts.labelHint : undefined}
            aria-invalid={refusal?.field === "text"}
            aria-describedby={describedBy("text")}
            onChange={(event) => {
              setText(event.target.value);
              setRefusal(null);
            }}
          />
        </label>
        {warning !== null ? (
          <p className="insertion-dialog__warning" id={warningId} role="status">
            {warning}
          </p>
        ) : null}
        {refusal !== null ? (
          <p className="insertion-dialog__problem" id={problemId} role="alert">
            {refusal.problem}
          </p>
        ) : null}
        <div className="insertion-dialog__actions">
          <button type="button" className="button" onClick={onDone}>
            {insertionTexts.cancel}
          </button>
          <button type="submit" className="button button--primary">
            {insertionTexts.insert}
          </button>
        </div>
      </form>
    </div>
  );
}
