// The Library page: the open Vault's folders and files, one folder at a time, with creation,
// rename, the Trash and export. Everything it shows is derived from the Vault state; every
// change goes through the Vault client.

import { useMemo, useState, type MouseEvent } from "react";
import { useShell, useVault } from "../shell/providers";
import type { ShellStore } from "../shell/shell-store";
import { useStore } from "../shell/use-store";
import { entryTexts, exportTexts, scanTexts } from "../vault/messages";
import type { VaultStore } from "../vault/vault-store";
import {
  breadcrumbs,
  folderListing,
  pageStep,
  resolveFolder,
  type LibraryEntry,
} from "./library-entries";
import { LibrarySection, type EntryActions, type LibraryViewMode } from "./library-listing";
import {
  fileCountLine,
  moreButton,
  pagingLine,
  sectionMessage,
  trashQuestion,
} from "./library-view";
import { libraryTexts } from "./messages";
import { openEntry, wantsNewTab } from "./open-entry";
import { NamePrompt, TrashConfirm } from "./page-dialogs";
import { scanView, vaultNameOf } from "./scan-view";

type Dialog =
  | { readonly kind: "new-document" }
  | { readonly kind: "new-folder" }
  | { readonly kind: "rename"; readonly entry: LibraryEntry }
  | { readonly kind: "trash"; readonly entry: LibraryEntry };

export function LibraryPage() {
  return <LibraryView vault={useVault()} shell={useShell()} />;
}

function LibraryToolbar({
  vault,
  open,
  mode,
  setMode,
  onNamed,
  folder,
}: {
  vault: VaultStore;
  open: boolean;
  mode: LibraryViewMode;
  setMode: (mode: LibraryViewMode) => void;
  onNamed: (kind: "new-document" | "new-folder") => void;
  folder: string;
}) {
  const { exportState } = useStore(vault);
  const copying = exportState?.status === "copying";
  return (
    <div className="library-toolbar">
      <div className="library-toolbar__search">
        <input
          type="search"
          className="library-search"
          placeholder={libraryTexts.search}
          aria-label={libraryTexts.search}
          title={libraryTexts.notInBeta}
          disabled
        />
        {libraryTexts.filters.map((filter) => (
          <button
            key={filter}
            type="button"
            className="button"
            title={libraryTexts.notInBeta}
            disabled
          >
            {filter}
          </button>
        ))}
        <div className="segmented" role="radiogroup" aria-label={libraryTexts.views}>
          {(["cards", "list"] as const).map((value) => (
            <button
              key={value}
              type="button"
              role="radio"
              className="segmented__item"
              aria-checked={mode === value}
              onClick={() => setMode(value)}
            >
              {value === "cards" ? libraryTexts.cardView : libraryTexts.listView}
            </button>
          ))}
        </div>
      </div>
      <div className="library-toolbar__actions" role="group" aria-label={libraryTexts.actions}>
        <button
          type="button"
          className="button button--primary"
          disabled={!open}
          onClick={() => void vault.createUntitled("document", folder)}
        >
          {libraryTexts.newDocument}
        </button>
        <button
          type="button"
          className="button"
          disabled={!open}
          onClick={() => onNamed("new-document")}
        >
          {libraryTexts.namedDocument}
        </button>
        <button
          type="button"
          className="button"
          disabled={!open}
          onClick={() => void vault.createUntitledFolder(folder)}
        >
          {libraryTexts.newFolder}
        </button>
        <button
          type="button"
          className="button"
          disabled={!open}
          onClick={() => onNamed("new-folder")}
        >
          {libraryTexts.namedFolder}
        </button>
        <button
          type="button"
          className="button"
          disabled={!open || copying}
          onClick={() => void vault.exportVault("portable-vault")}
        >
          {exportTexts.portable}
        </button>
        <button
          type="button"
          className="button"
          disabled={!open || copying}
          onClick={() => void vault.exportVault("plain-content")}
        >
          {exportTexts.plain}
        </button>
        <button type="button" className="button" disabled={!open} onClick={() => void vault.scan()}>
          {scanTexts.readAgain}
        </button>
      </div>
    </div>
  );
}

export function LibraryView({ vault, shell }: { vault: VaultStore; shell: ShellStore }) {
  const snapshot = useStore(vault);
  const view = scanView(snapshot);
  const index = view.status === "ready" ? view.index : null;
  const vaultName = vaultNameOf(view);
  const folder = resolveFolder(index, snapshot.selectedFolder);
  const [mode, setMode] = useState<LibraryViewMode>("cards");
  const [paged, setPaged] = useState({ folder, limit: pageStep });
  const limit = paged.folder === folder ? paged.limit : pageStep;
  const [dialog, setDialog] = useState<Dialog | null>(null);
  const [dialogError, setDialogError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  const listing = index === null ? null : folderListing(index, folder, limit);
  const crumbs = breadcrumbs(vaultName ?? libraryTexts.rootCrumb, folder);

  const close = () => {
    setDialog(null);
    setDialogError(null);
    setBusy(false);
  };
  /** Runs a change from a dialog: it closes on success, else stays with the reason shown. */
  const run = async (change: () => Promise<true | string | null>) => {
    setBusy(true);
    const outcome = await change();
    if (outcome === true) close();
    else {
      setBusy(false);
      setDialogError(outcome ?? vault.getSnapshot().operationMessage);
    }
  };
  const succeeded = (done: boolean) => done || null;

  // One actions object for the page's life, so the cards need not redraw for it.
  const actions = useMemo<EntryActions>(
    () => ({
      open(entry, event: MouseEvent) {
        if (entry.kind === "folder") vault.selectFolder(entry.path);
        else openEntry(shell, entry, wantsNewTab(event) ? "new-tab" : "current");
      },
      rename: (entry) => setDialog({ kind: "rename", entry }),
      trash: (entry) => setDialog({ kind: "trash", entry }),
    }),
    [vault, shell],
  );

  const submitName = (name: string) => {
    if (dialog === null) return;
    const trimmed = name.trim();
    if (dialog.kind === "new-document") {
      void run(async () => {
        const result = await vault.createNamed("document", trimmed, folder);
        if (result.status === "taken") return entryTexts.nameTaken(trimmed);
        return succeeded(result.status === "created");
      });
    } else if (dialog.kind === "new-folder") {
      void run(async () => succeeded((await vault.createFolder(trimmed, folder)) !== null));
    } else if (dialog.kind === "rename") {
      const { entry } = dialog;
      if (trimmed === "" || trimmed === entry.name) close();
      else void run(async () => succeeded(await vault.rename(entry.path, trimmed)));
    }
  };

  /** The Trash's outcome shows on the page: the dialog has done its asking. */
  const trash = (entry: LibraryEntry) => {
    close();
    void vault.trash(entry.path);
  };

  const more = listing === null ? null : moreButton(listing);
  const line = listing === null ? null : pagingLine(listing, folder);
  const footer = fileCountLine(index, folder);

  return (
    <div className="page library-page" data-page="library" data-folder={folder}>
      <header className="page__header">
        <div>
          <h1 className="page__title">{libraryTexts.title}</h1>
          <p className="page__intro">{libraryTexts.intro(vaultName)}</p>
        </div>
        <button type="button" className="button" onClick={() => void vault.chooseAndOpen()}>
          {libraryTexts.openVault}
        </button>
      </header>
      <LibraryToolbar
        vault={vault}
        open={vaultName !== null}
        mode={mode}
        setMode={setMode}
        onNamed={(kind) => setDialog({ kind })}
        folder={folder}
      />
      {index?.truncated ? (
        <p className="notice library-notice" role="note" data-notice="truncated">
          {scanTexts.truncatedLibrary}
        </p>
      ) : null}
      {snapshot.exportState !== null ? (
        <p
          className="notice library-notice"
          role={snapshot.exportState.status === "failed" ? "alert" : "status"}
          data-notice="export"
          data-export-status={snapshot.exportState.status}
        >
          {snapshot.exportState.text}
        </p>
      ) : null}
      {snapshot.operationMessage !== null && dialog === null ? (
        <p className="notice library-notice" role="alert" data-notice="operation">
          {snapshot.operationMessage}
        </p>
      ) : null}
      <nav className="breadcrumbs" aria-label={libraryTexts.breadcrumbs}>
        <ol>
          {crumbs.map((crumb, i) => {
            const current = i === crumbs.length - 1;
            return (
              <li key={crumb.folder}>
                <button
                  type="button"
                  className="breadcrumbs__item"
                  aria-current={current ? "location" : undefined}
                  data-folder={crumb.folder}
                  onClick={() => vault.selectFolder(crumb.folder)}
                >
                  {crumb.label}
                </button>
              </li>
            );
          })}
        </ol>
      </nav>
      <LibrarySection
        section="folders"
        entries={listing?.folders ?? []}
        message={sectionMessage(view, "folders", folder, listing)}
        index={index}
        mode={mode}
        actions={actions}
      />
      <LibrarySection
        section="files"
        entries={listing?.files ?? []}
        message={sectionMessage(view, "files", folder, listing)}
        index={index}
        mode={mode}
        actions={actions}
      />
      {line !== null ? (
        <p className="library-paging" role="status">
          {line}
        </p>
      ) : null}
      {more !== null ? (
        <button
          type="button"
          className="button library-more"
          onClick={() => setPaged({ folder, limit: limit + pageStep })}
        >
          {more}
        </button>
      ) : null}
      {footer !== null ? <footer className="library-footer">{footer}</footer> : null}
      {dialog?.kind === "trash" ? (
        <TrashConfirm
          question={trashQuestion(dialog.entry)}
          busy={busy}
          onKeep={close}
          onConfirm={() => trash(dialog.entry)}
        />
      ) : dialog !== null ? (
        <NamePrompt
          title={
            dialog.kind === "new-document"
              ? libraryTexts.newDocumentName
              : dialog.kind === "new-folder"
                ? libraryTexts.newFolderName
                : libraryTexts.renameAsk(dialog.entry.name)
          }
          initial={dialog.kind === "rename" ? dialog.entry.name : ""}
          submitLabel={dialog.kind === "rename" ? libraryTexts.rename : libraryTexts.create}
          error={dialogError}
          busy={busy}
          onSubmit={submitName}
          onCancel={close}
        />
      ) : null}
    </div>
  );
}
