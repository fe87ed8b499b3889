// The files handed to the program, as the window shows them: the question about a file outside
// every Vault, the files that could not be opened, and the read-only view. Mounted once beside
// the layout; the store does the deciding.

import { useEffect, useId, useMemo, useRef } from "react";
import type { StudioServices } from "../../shell/studio-services";
import { useDialogFocus } from "../../shell/use-dialog-focus";
import { useStore } from "../../shell/use-store";
import { listen } from "../../vault/bridge";
import { openEntry } from "../open-entry";
import { openFilesTexts } from "./messages";
import {
  openFilesEvent,
  readOpenedFileCommand,
  takeOpenRequestsCommand,
  type AcceptedFile,
  type OpenRequest,
} from "./open-files-wire";
import { folderOf, OpenFilesStore, type Choice } from "./open-files-store";
import { ReadOnlyView } from "./read-only-view";
import "./open-files.css";

function Question({ file, onChoose }: { file: AcceptedFile; onChoose: (choice: Choice) => void }) {
  const titleId = useId();
  const primary = useRef<HTMLButtonElement>(null);
  const onKeyDown = useDialogFocus({
    first: () => primary.current,
    onClose: () => onChoose("cancel"),
  });
  return (
    <div className="modal-backdrop">
      <div
        className="modal page-dialog open-files-dialog"
        role="alertdialog"
        aria-modal="true"
        aria-labelledby={titleId}
        data-open-files="question"
        data-path={file.path}
        onKeyDown={onKeyDown}
      >
        <h2 id={titleId} className="page-dialog__title">
          {openFilesTexts.notInVault(file.name)}
        </h2>
        <p className="open-files-dialog__where">{openFilesTexts.folderLine(folderOf(file.path))}</p>
        <div className="page-dialog__actions">
          <button type="button" className="button" onClick={() => onChoose("cancel")}>
            {openFilesTexts.cancel}
          </button>
          <button type="button" className="button" onClick={() => onChoose("read-only")}>
            {openFilesTexts.openReadOnly}
          </button>
          <button
            ref={primary}
            type="button"
            className="button button--primary"
            onClick={() => onChoose("open-folder")}
          >
            {openFilesTexts.openFolderAsVault}
          </button>
        </div>
      </div>
    </div>
  );
}

function Refused({
  files,
  onDismiss,
}: {
  files: readonly Extract<OpenRequest, { status: "refused" }>[];
  onDismiss: () => void;
}) {
  const titleId = useId();
  const dismiss = useRef<HTMLButtonElement>(null);
  const onKeyDown = useDialogFocus({ first: () => dismiss.current, onClose: onDismiss });
  return (
    <div className="modal-backdrop">
      <div
        className="modal page-dialog open-files-dialog"
        role="alertdialog"
        aria-modal="true"
        aria-labelledby={titleId}
        data-open-files="refused"
        onKeyDown={onKeyDown}
      >
        <h2 id={titleId} className="page-dialog__title">
          {files.length === 1 ? openFilesTexts.refusedTitleOne : openFilesTexts.refusedTitle}
        </h2>
        <ul className="open-files-dialog__refusals">
          {files.map((file, index) => (
            <li key={`${index}:${file.path}`} data-path={file.path}>
              {file.refusal}
            </li>
          ))}
        </ul>
        <div className="page-dialog__actions">
          <button
            ref={dismiss}
            type="button"
            className="button button--primary"
            onClick={onDismiss}
          >
            {openFilesTexts.dismiss}
          </button>
        </div>
      </div>
    </div>
  );
}

export function OpenFiles({ services }: { services: StudioServices }) {
  const store = useMemo(
    () =>
      new OpenFilesStore(
        {
          take: () => services.call(takeOpenRequestsCommand),
          read: (path) => services.call(readOpenedFileCommand, { path }),
          listen: (handler) => listen(openFilesEvent, handler),
        },
        services.vault,
        { open: (entry) => openEntry(services.shell, { ...entry, openable: true }, "own-tab") },
      ),
    [services],
  );
  useEffect(() => store.start(), [store]);
  const state = useStore(store);
  // One modal at a time: what could not be opened is said first.
  if (state.refused.length > 0)
    return <Refused files={state.refused} onDismiss={() => store.dismissRefused()} />;
  if (state.question !== null)
    return <Question file={state.question} onChoose={(choice) => store.choose(choice)} />;
  if (state.readOnly !== null)
    return <ReadOnlyView shown={state.readOnly} onClose={() => store.closeReadOnly()} />;
  return null;
}
