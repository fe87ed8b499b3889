// The server's folders, one level at a time: up, into a sub-folder, "New folder", and choosing
// the folder shown. Escape closes it without choosing.

import { ArrowUp, Folder, FolderPlus } from "lucide-react";
import { useState, type KeyboardEvent } from "react";
import { useStore } from "../shell/use-store";
import { folderBrowserTexts } from "./messages";
import { childFolder, type SyncSetupForm } from "./setup-form";

export function FolderBrowser({ form }: { form: SyncSetupForm }) {
  const { browser } = useStore(form);
  const [naming, setNaming] = useState(false);
  const [name, setName] = useState("");
  if (browser === null) return null;
  const onKey = (event: KeyboardEvent) => {
    if (event.key !== "Escape") return;
    // Escape closes the browser, not the whole Settings dialog.
    event.stopPropagation();
    event.preventDefault();
    if (naming) setNaming(false);
    else form.closeBrowser();
  };
  const create = async () => {
    if (await form.newFolder(name)) {
      setNaming(false);
      setName("");
    }
  };
  const iconProps = { size: 16, "aria-hidden": true } as const;
  return (
    <div
      className="sync-browser"
      role="group"
      aria-label={folderBrowserTexts.label}
      aria-busy={browser.loading}
      onKeyDown={onKey}
    >
      <div className="sync-browser__bar">
        <button
          type="button"
          className="icon-button"
          aria-label={folderBrowserTexts.up}
          title={folderBrowserTexts.up}
          disabled={browser.folder === "/" || browser.loading}
          onClick={() => void form.up()}
        >
          <ArrowUp {...iconProps} />
        </button>
        <span className="sync-browser__path" data-folder={browser.folder}>
          {browser.folder}
        </span>
        <button
          type="button"
          className="text-button"
          disabled={browser.loading}
          onClick={() => setNaming(true)}
        >
          <FolderPlus {...iconProps} /> {folderBrowserTexts.newFolder}
        </button>
      </div>
      {naming ? (
        // Not a form of its own: the browser sits inside the Settings form, and forms do not nest.
        <div className="sync-browser__new">
          <input
            type="text"
            aria-label={folderBrowserTexts.newFolderName}
            value={name}
            autoFocus
            onChange={(event) => setName(event.target.value)}
            onKeyDown={(event) => {
              if (event.key !== "Enter") return;
              event.preventDefault();
              void create();
            }}
          />
          <button type="button" className="button" onClick={() => void create()}>
            {folderBrowserTexts.create}
          </button>
        </div>
      ) : null}
      {browser.error !== null ? (
        <p className="sync-note" role="alert" data-tone="error">
          {browser.error}
        </p>
      ) : null}
      {browser.loading && browser.folders.length === 0 ? (
        <p className="settings-note" role="status">
          {folderBrowserTexts.loading}
        </p>
      ) : browser.folders.length === 0 && browser.error === null ? (
        <p className="settings-note">{folderBrowserTexts.empty}</p>
      ) : (
        <ul className="sync-browser__list">
          {browser.folders.map((folder) => (
            <li key={folder}>
              <button
                type="button"
                className="menu-button sync-browser__folder"
                aria-label={folderBrowserTexts.open(folder)}
                data-folder-name={folder}
                disabled={browser.loading}
                onClick={() => void form.browseTo(childFolder(browser.folder, folder))}
              >
                <Folder {...iconProps} /> {folder}
              </button>
            </li>
          ))}
        </ul>
      )}
      <div className="sync-browser__actions">
        <button
          type="button"
          className="button button--primary"
          disabled={browser.loading || browser.error !== null}
          onClick={() => form.chooseShownFolder()}
        >
          {folderBrowserTexts.choose}
        </button>
        <button type="button" className="button" onClick={() => form.closeBrowser()}>
          {folderBrowserTexts.cancel}
        </button>
      </div>
    </div>
  );
}
