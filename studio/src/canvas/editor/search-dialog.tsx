// The Vault search of "Add document from Vault" and "Add media from Vault": every word of the
// query in the item's name and path, newest first. Enter inserts the highlighted item.

import { useEffect, useMemo, useRef, useState } from "react";
import type { LibraryEntry } from "../../pages/library-entries";
import { editorTexts } from "../messages";
import { searchItems, shownName } from "../model/cards";

export type SearchMode = "document" | "media";

const shownResults = 50;

export function searchable(entry: LibraryEntry, mode: SearchMode): boolean {
  if (!entry.openable) return false;
  const document = entry.kind === "markdown" || entry.kind === "canvas";
  return mode === "document" ? document : entry.kind !== "markdown";
}

export function SearchDialog({
  mode,
  items,
  onInsert,
  onDismiss,
}: {
  mode: SearchMode;
  items: readonly LibraryEntry[] | null;
  onInsert: (path: string) => void;
  onDismiss: () => void;
}) {
  const [query, setQuery] = useState("");
  const [active, setActive] = useState(0);
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => field.current?.focus(), []);
  const results = useMemo(
    () =>
      items === null
        ? []
        : searchItems(
            items.filter((item) => searchable(item, mode)),
            query,
          ).slice(0, shownResults),
    [items, mode, query],
  );
  const title = mode === "document" ? editorTexts.addDocument : editorTexts.addMedia;
  const chosen = results[Math.min(active, results.length - 1)];

  return (
    <div
      className="board-dialog"
      role="dialog"
      aria-modal="true"
      aria-label={title}
      onKeyDown={(event) => {
        event.stopPropagation();
        if (event.key === "Escape") {
          event.preventDefault();
          onDismiss();
        } else if (event.key === "Enter" && chosen !== undefined) {
          event.preventDefault();
          onInsert(chosen.path);
        } else if (event.key === "ArrowDown") {
          event.preventDefault();
          setActive((n) => Math.min(n + 1, Math.max(0, results.length - 1)));
        } else if (event.key === "ArrowUp") {
          event.preventDefault();
          setActive((n) => Math.max(0, n - 1));
        }
      }}
    >
      <h2 className="board-dialog__title">{title}</h2>
      <input
        ref={field}
        type="search"
        className="board-dialog__field"
        aria-label={editorTexts.searchLabel}
        value={query}
        disabled={items === null}
        onChange={(event) => {
          setQuery(event.target.value);
          setActive(0);
        }}
      />
      {items === null ? (
        <p className="board-dialog__empty">{editorTexts.searchUnavailable}</p>
      ) : results.length === 0 ? (
        <p className="board-dialog__empty">{editorTexts.noMatches}</p>
      ) : (
        <ul className="board-dialog__results" role="listbox" aria-label={title}>
          {results.map((item, index) => (
            <li
              key={item.path}
              role="option"
              aria-selected={item === chosen}
              className="board-dialog__result"
              data-path={item.path}
              onMouseDown={(event) => event.preventDefault()}
              onClick={() => onInsert(item.path)}
              onMouseEnter={() => setActive(index)}
            >
              <span className="board-dialog__name">{shownName(item.name)}</span>
              <span className="board-dialog__path">{item.folder}</span>
            </li>
          ))}
        </ul>
      )}
      <p className="board-dialog__hints">
        <span>{editorTexts.enterToInsert}</span> <span>{editorTexts.escToDismiss}</span>
      </p>
      <button type="button" className="button" onClick={onDismiss}>
        {editorTexts.close}
      </button>
    </div>
  );
}
