// Quick open: the names and folders of the Vault's scan, matched by the typed characters in
// order, recent documents first. Enter opens a document or board, or shows a folder in the
// Library.

import { FileText, Folder, LayoutDashboard, File } from "lucide-react";
import { useMemo, useState } from "react";
import type { LibraryEntry } from "../pages/library-entries";
import { scanView } from "../pages/scan-view";
import { useShell, useVault } from "../shell/providers";
import { useStore } from "../shell/use-store";
import { quickOpenTexts } from "./messages";
import { openItem } from "./open-match";
import { quickOpenMatches, type QuickOpenMatch } from "./quick-open-match";
import { SearchDialogFrame } from "./search-dialog-frame";
import { useResultList } from "./use-result-list";
import "./search.css";

/** Rows drawn at most; typing more narrows the list. */
const shownLimit = 60;

interface Props {
  readonly onClose: () => void;
}

function kindIcon(kind: string) {
  if (kind === "folder") return Folder;
  if (kind === "canvas") return LayoutDashboard;
  if (kind === "markdown") return FileText;
  return File;
}

function highlighted(name: string, positions: readonly number[]) {
  if (positions.length === 0) return name;
  const marked = new Set(positions);
  return [...name].map((ch, index) =>
    marked.has(index) ? (
      <mark key={index} className="search-hit__match">
        {ch}
      </mark>
    ) : (
      ch
    ),
  );
}

export function QuickOpen({ onClose }: Props) {
  const shell = useShell();
  const vaultStore = useVault();
  const snapshot = useStore(vaultStore);
  const view = scanView(snapshot);
  const vaultId = snapshot.vault.phase === "open" ? snapshot.vault.descriptor.vaultId : null;
  const [query, setQuery] = useState("");
  const [active, setActive] = useState(0);

  const entries = view.status === "ready" ? view.index.entries : null;
  const recent = vaultId === null ? undefined : snapshot.recency[vaultId];
  const matches = useMemo(() => {
    if (entries === null) return [];
    const candidates = entries.filter((entry) => entry.openable || entry.kind === "folder");
    const recentPaths = (recent ?? []).map((item) => item.path);
    return quickOpenMatches(candidates, query, recentPaths, shownLimit);
  }, [entries, recent, query]);
  const current = Math.min(active, Math.max(0, matches.length - 1));

  const open = (match: QuickOpenMatch<LibraryEntry>) => {
    if (vaultId === null) return;
    const { item } = match;
    onClose();
    if (item.kind === "folder") {
      vaultStore.selectFolder(item.path);
      shell.openDestination("library");
    } else {
      openItem(shell, vaultId, item.path, item.kind);
    }
  };

  const { listId, onKeyDown, combobox, option } = useResultList({
    items: matches,
    active: current,
    setActive,
    onOpen: open,
    onClose,
  });

  let note: string | null = null;
  if (vaultId === null) note = quickOpenTexts.noVault;
  else if (entries === null) note = quickOpenTexts.reading;
  else if (query.trim() !== "" && matches.length === 0) note = quickOpenTexts.nothingFound;

  return (
    <SearchDialogFrame
      className="search-dialog search-dialog--quick"
      label={quickOpenTexts.title}
      closeLabel={quickOpenTexts.close}
      onClose={onClose}
      onKeyDown={onKeyDown}
      field={
        <input
          {...combobox}
          className="search-dialog__input"
          type="text"
          aria-label={quickOpenTexts.inputLabel}
          placeholder={quickOpenTexts.placeholder}
          value={query}
          onChange={(event) => {
            setQuery(event.target.value);
            setActive(0);
          }}
        />
      }
    >
      {note !== null ? (
        <div className="search-dialog__status" role="status">
          <p>{note}</p>
        </div>
      ) : null}
      <div
        id={listId}
        className="search-results"
        role="listbox"
        aria-label={quickOpenTexts.results}
      >
        {matches.map((match, index) => {
          const KindIcon = kindIcon(match.item.kind);
          return (
            <div
              key={match.item.path}
              {...option(index, match)}
              className="search-hit quick-open__row"
            >
              <KindIcon className="search-group__icon" aria-hidden="true" />
              <span className="quick-open__name">
                {highlighted(match.item.name, match.positions)}
              </span>
              <span className="search-group__path">
                {match.item.kind === "folder" ? quickOpenTexts.folder : match.item.folder || "/"}
              </span>
              {match.recent ? (
                <span className="quick-open__recent">{quickOpenTexts.recent}</span>
              ) : null}
            </div>
          );
        })}
      </div>
    </SearchDialogFrame>
  );
}
