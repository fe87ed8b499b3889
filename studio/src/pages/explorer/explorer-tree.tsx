// The explorer's tree: folders that fold away what they hold, rows drawn 300 at a time (more as
// the end comes into view), entries that open in their own tab, and the entry being renamed
// shown as a field in its row.

import { useEffect, useMemo, useRef, useState, type KeyboardEvent, type MouseEvent } from "react";
import { vaultItemDragType } from "../../canvas/editor/drop-data";
import { Icon } from "../../shell/icons";
import type { ShellStore } from "../../shell/shell-store";
import type { VaultStore } from "../../vault/vault-store";
import type { LibraryEntry, LibraryIndex } from "../library-entries";
import { explorerTexts } from "../messages";
import { openEntry } from "../open-entry";
import { renamableInline, renamedName, renameField } from "./inline-rename";
import {
  drawnRowCount,
  revealPath,
  rowStep,
  toggleFolder,
  treeRows,
  type TreeRow,
} from "./tree-rows";

function RenameRow({ vault, entry }: { vault: VaultStore; entry: LibraryEntry }) {
  const field = renameField(entry);
  const input = useRef<HTMLInputElement>(null);
  const busy = useRef(false);
  useEffect(() => {
    input.current?.focus();
    input.current?.select();
  }, []);
  const commit = async () => {
    if (busy.current) return;
    const name = renamedName(entry, field, input.current?.value ?? "");
    if (name === null) {
      vault.finishRename();
      return;
    }
    busy.current = true;
    const renamed = await vault.rename(entry.path, name);
    busy.current = false;
    // A refused name stays in the field, with the reason shown under the tree, to be corrected.
    if (renamed) vault.finishRename();
  };
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    event.stopPropagation();
    if (event.key === "Enter") {
      event.preventDefault();
      void commit();
    } else if (event.key === "Escape") {
      event.preventDefault();
      vault.finishRename();
    }
  };
  return (
    <span className="explorer-row__rename">
      <input
        ref={input}
        className="explorer-row__input"
        aria-label={field.label}
        defaultValue={field.initial}
        onKeyDown={onKeyDown}
      />
      {field.extension !== "" ? (
        <span className="explorer-row__extension" aria-hidden="true">
          {field.extension}
        </span>
      ) : null}
    </span>
  );
}

/** Asks for more rows once the end of the drawn ones scrolls into view. */
function MoreRows({ onVisible }: { onVisible: () => void }) {
  const ref = useRef<HTMLLIElement>(null);
  useEffect(() => {
    const element = ref.current;
    if (element === null || typeof IntersectionObserver === "undefined") return;
    const observer = new IntersectionObserver((records) => {
      if (records.some((record) => record.isIntersecting)) onVisible();
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, [onVisible]);
  return <li ref={ref} className="explorer-tree__more" aria-hidden="true" />;
}

export function ExplorerTree({
  vault,
  shell,
  index,
  renameTarget,
  selectedPaths,
}: {
  vault: VaultStore;
  shell: ShellStore;
  index: LibraryIndex;
  renameTarget: string | null;
  selectedPaths: ReadonlySet<string>;
}) {
  const [collapsed, setCollapsed] = useState<ReadonlySet<string>>(() => new Set());
  const [limit, setLimit] = useState(rowStep);
  // The entry being renamed is always reachable: the folders above it open.
  const shown = renameTarget === null ? collapsed : revealPath(collapsed, renameTarget);
  useEffect(() => {
    if (renameTarget !== null) setCollapsed((current) => revealPath(current, renameTarget));
  }, [renameTarget]);
  const rows = useMemo(() => treeRows(index, shown), [index, shown]);
  const target = renameTarget === null ? -1 : rows.findIndex((r) => r.entry.path === renameTarget);
  const drawn = drawnRowCount(rows.length, limit, target);
  const growing = useRef(() => {});
  growing.current = () => setLimit((current) => Math.max(current, drawn) + rowStep);
  const onVisible = useMemo(() => () => growing.current(), []);

  const activate = (row: TreeRow) => {
    const { entry } = row;
    if (entry.kind === "folder") {
      vault.selectFolder(entry.path);
      if (row.expandable) setCollapsed((current) => toggleFolder(current, entry.path));
    } else openEntry(shell, entry, "own-tab");
  };
  const onKeyDown = (row: TreeRow, event: KeyboardEvent) => {
    const { entry } = row;
    if (event.key === "Enter" || event.key === " ") {
      event.preventDefault();
      activate(row);
    } else if (event.key === "F2" && renamableInline(entry)) {
      event.preventDefault();
      vault.startRename(entry.path);
    } else if (event.key === "ArrowRight" && row.expandable && !row.expanded) {
      setCollapsed((current) => toggleFolder(current, entry.path));
    } else if (event.key === "ArrowLeft" && row.expanded) {
      setCollapsed((current) => toggleFolder(current, entry.path));
    }
  };

  return (
    <ul className="explorer-tree" role="tree" aria-label={explorerTexts.tree}>
      {rows.slice(0, drawn).map((row) => {
        const { entry } = row;
        const renaming = entry.path === renameTarget;
        return (
          <li
            key={entry.path}
            className="explorer-row"
            role="treeitem"
            aria-level={row.depth}
            aria-expanded={row.expandable ? row.expanded : undefined}
            aria-selected={selectedPaths.has(entry.path)}
            aria-disabled={entry.kind !== "folder" && !entry.openable ? true : undefined}
            tabIndex={0}
            title={entry.issue}
            data-path={entry.path}
            data-kind={entry.kind}
            style={{ paddingInlineStart: `${(row.depth - 1) * 14 + 6}px` }}
            draggable={entry.openable && !renaming}
            onDragStart={(event) => {
              // A file dragged onto a Canvas board becomes a file card there.
              event.dataTransfer.setData(vaultItemDragType, JSON.stringify({ path: entry.path }));
              event.dataTransfer.effectAllowed = "copy";
            }}
            onClick={(event: MouseEvent) => {
              if (!renaming && event.target === event.currentTarget) activate(row);
            }}
            onKeyDown={(event) => {
              if (!renaming && event.target === event.currentTarget) onKeyDown(row, event);
            }}
          >
            <span
              className="explorer-row__twisty"
              aria-hidden="true"
              onClick={() => {
                if (row.expandable) setCollapsed((current) => toggleFolder(current, entry.path));
              }}
            >
              {row.expandable ? <Icon name={row.expanded ? "collapse" : "expand"} /> : null}
            </span>
            {renaming ? (
              <RenameRow vault={vault} entry={entry} />
            ) : (
              <span className="explorer-row__name" onClick={() => activate(row)}>
                {entry.name}
              </span>
            )}
          </li>
        );
      })}
      {drawn < rows.length ? <MoreRows onVisible={onVisible} /> : null}
    </ul>
  );
}
