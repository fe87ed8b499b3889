// The explorer tab of the workspace navigation: new document and folder buttons, the "Create in"
// menu for the folder new entries go to, the state of the open Vault, and the tree.

import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { Icon } from "../../shell/icons";
import { useShell, useVault } from "../../shell/providers";
import { activeTab, currentEntry } from "../../shell/shell-state";
import { useStore } from "../../shell/use-store";
import { tryParseLocator } from "../../vault/locator";
import { scanTexts } from "../../vault/messages";
import { folderName } from "../library-entries";
import { explorerTexts } from "../messages";
import { explorerStatus, vaultNameOf, scanView } from "../scan-view";
import { ExplorerTree } from "./explorer-tree";

function CreateMenu({ folder, label }: { folder: string; label: string }) {
  const vault = useVault();
  const [open, setOpen] = useState(false);
  const ref = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!open) return;
    const onPointer = (event: PointerEvent) => {
      if (!ref.current?.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener("pointerdown", onPointer);
    // Opened by mouse or keyboard alike, the menu takes the focus, so Escape and the arrow
    // keys reach it.
    ref.current?.querySelector<HTMLElement>('[role="menuitem"]')?.focus();
    return () => document.removeEventListener("pointerdown", onPointer);
  }, [open]);
  const onMenuKey = (event: KeyboardEvent) => {
    if (event.key === "Escape") {
      event.stopPropagation();
      setOpen(false);
      document.getElementById("explorer-create")?.focus();
      return;
    }
    if (event.key !== "ArrowDown" && event.key !== "ArrowUp") return;
    event.preventDefault();
    const items = [...(ref.current?.querySelectorAll<HTMLElement>('[role="menuitem"]') ?? [])];
    const at = items.indexOf(document.activeElement as HTMLElement);
    const step = event.key === "ArrowDown" ? 1 : -1;
    items[(at + step + items.length) % items.length]?.focus();
  };
  const choose = (create: () => unknown) => {
    setOpen(false);
    void create();
  };
  return (
    <div className="explorer__create" ref={ref}>
      <button
        type="button"
        className="icon-button"
        id="explorer-create"
        aria-label={label}
        title={label}
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen((value) => !value)}
      >
        <Icon name="create" />
      </button>
      {open ? (
        <div className="popup explorer__menu" role="menu" aria-label={label} onKeyDown={onMenuKey}>
          <button
            type="button"
            role="menuitem"
            className="menu-button"
            onClick={() => choose(() => vault.createUntitled("document", folder))}
          >
            {explorerTexts.createDocument}
          </button>
          <button
            type="button"
            role="menuitem"
            className="menu-button"
            onClick={() => choose(() => vault.createUntitled("canvas", folder))}
          >
            {explorerTexts.createCanvas}
          </button>
          <button
            type="button"
            role="menuitem"
            className="menu-button"
            onClick={() => choose(() => vault.createUntitledFolder(folder))}
          >
            {explorerTexts.createFolder}
          </button>
        </div>
      ) : null}
    </div>
  );
}

export function ExplorerPanel() {
  const vault = useVault();
  const shell = useShell();
  const snapshot = useStore(vault);
  const { state } = useStore(shell);
  const status = explorerStatus(snapshot, explorerTexts);
  const vaultName = vaultNameOf(scanView(snapshot));
  const open = snapshot.vault.phase === "open" ? snapshot.vault.descriptor : null;

  // The rows to mark: the selected folder, and the file the active tab shows.
  const selected = new Set<string>();
  if (snapshot.selectedFolder) selected.add(snapshot.selectedFolder);
  const tab = activeTab(state);
  const locator = tab === undefined ? null : tryParseLocator(currentEntry(tab).locator ?? "");
  if (locator !== null && locator.vaultId === open?.vaultId) selected.add(locator.path);

  const target = open === null ? "" : vault.newEntryFolder();
  const createLabel = explorerTexts.createIn(folderName(target, vaultName ?? ""));

  return (
    <div className="explorer" id="explorer" aria-label={explorerTexts.label} role="region">
      <div className="explorer__header">
        <button
          type="button"
          className="text-button"
          data-action="new-document"
          disabled={open === null}
          onClick={() => void vault.createUntitled("document")}
        >
          {explorerTexts.newDocument}
        </button>
        <button
          type="button"
          className="text-button"
          data-action="new-folder"
          title={explorerTexts.newFolderAtRoot}
          disabled={open === null}
          onClick={() => void vault.createUntitledFolder("")}
        >
          {explorerTexts.newFolder}
        </button>
        {open !== null ? <CreateMenu folder={target} label={createLabel} /> : null}
      </div>
      {status.status === "message" ? (
        <p className="explorer__message" role="status" data-failed={status.failed ? "" : undefined}>
          {status.text}
        </p>
      ) : (
        <>
          {status.index.truncated ? (
            <p className="explorer__message" role="note">
              {scanTexts.truncatedPanel}
            </p>
          ) : null}
          <ExplorerTree
            key={status.index.vaultId}
            vault={vault}
            shell={shell}
            index={status.index}
            renameTarget={snapshot.renameTarget}
            selectedPaths={selected}
          />
        </>
      )}
      {snapshot.operationMessage !== null && open !== null ? (
        <p className="explorer__message explorer__message--failed" role="alert">
          {snapshot.operationMessage}
        </p>
      ) : null}
    </div>
  );
}
