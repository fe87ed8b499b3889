// The Library's entries of one folder: a section of folders and one of files, drawn as cards or
// as a table. Each entry opens (or, for a folder, enters) and offers rename and the Trash.

import { memo, type MouseEvent } from "react";
import type { LibraryEntry, LibraryIndex } from "./library-entries";
import { entryTexts } from "./library-view";
import { libraryTexts, type SectionKind } from "./messages";

export type LibraryViewMode = "cards" | "list";

export interface EntryActions {
  open(entry: LibraryEntry, event: MouseEvent): void;
  rename(entry: LibraryEntry): void;
  trash(entry: LibraryEntry): void;
}

function ItemButtons({ entry, actions }: { entry: LibraryEntry; actions: EntryActions }) {
  return (
    <div
      className="library-item__actions"
      role="group"
      aria-label={libraryTexts.itemActions(entry.name)}
    >
      <button
        type="button"
        className="text-button"
        aria-label={libraryTexts.renameItem(entry.name)}
        data-action="rename"
        onClick={() => actions.rename(entry)}
      >
        {libraryTexts.rename}
      </button>
      <button
        type="button"
        className="text-button"
        aria-label={libraryTexts.trashItem(entry.name)}
        data-action="trash"
        onClick={() => actions.trash(entry)}
      >
        {libraryTexts.moveToTrash}
      </button>
    </div>
  );
}

function openHandlers(entry: LibraryEntry, actions: EntryActions) {
  const enabled = entry.kind === "folder" || entry.openable;
  return {
    disabled: !enabled,
    onClick: (event: MouseEvent) => actions.open(entry, event),
    onAuxClick: (event: MouseEvent) => {
      if (event.button === 1) actions.open(entry, event);
    },
  };
}

// Cards and rows redraw only when their entry, the scan or the actions change: a folder can show
// hundreds of them, and the page redraws for every change of the Vault state.
const Card = memo(function Card({
  entry,
  index,
  actions,
}: {
  entry: LibraryEntry;
  index: LibraryIndex;
  actions: EntryActions;
}) {
  const texts = entryTexts(entry, index);
  return (
    <li
      className="library-card library-item"
      data-path={entry.path}
      data-kind={entry.kind}
      title={entry.issue}
    >
      <button type="button" className="library-card__open" {...openHandlers(entry, actions)}>
        <span className="library-card__name">{entry.name}</span>
        <span className="library-card__place">{texts.place}</span>
        <span className="library-card__detail">{texts.detail}</span>
        <span className="library-card__modified">{texts.modified}</span>
        {entry.issue !== undefined ? (
          <span className="library-card__issue">{entry.issue}</span>
        ) : null}
      </button>
      <ItemButtons entry={entry} actions={actions} />
    </li>
  );
});

const Row = memo(function Row({
  entry,
  index,
  actions,
}: {
  entry: LibraryEntry;
  index: LibraryIndex;
  actions: EntryActions;
}) {
  const texts = entryTexts(entry, index);
  return (
    <tr className="library-row library-item" data-path={entry.path} data-kind={entry.kind}>
      <td>
        <button
          type="button"
          className="library-row__open"
          title={entry.issue}
          {...openHandlers(entry, actions)}
        >
          {entry.name}
        </button>
      </td>
      <td>{texts.folderColumn}</td>
      <td>{texts.dateColumn}</td>
      <td>{texts.typeColumn}</td>
      <td>{texts.sizeColumn}</td>
      <td>
        <ItemButtons entry={entry} actions={actions} />
      </td>
    </tr>
  );
});

export function LibrarySection({
  section,
  entries,
  message,
  index,
  mode,
  actions,
}: {
  section: SectionKind;
  entries: readonly LibraryEntry[];
  message: string | null;
  index: LibraryIndex | null;
  mode: LibraryViewMode;
  actions: EntryActions;
}) {
  const headingId = `library-section-${section}`;
  return (
    <section className="library-section" data-section={section} aria-labelledby={headingId}>
      <h2 id={headingId} className="library-section__title">
        {libraryTexts.sections[section]}
      </h2>
      {message !== null ? (
        <p className="library-section__empty" role="status">
          {message}
        </p>
      ) : null}
      {index !== null && entries.length > 0 ? (
        mode === "cards" ? (
          <ul className="library-cards">
            {entries.map((entry) => (
              <Card key={entry.path} entry={entry} index={index} actions={actions} />
            ))}
          </ul>
        ) : (
          <table className="library-table">
            <thead>
              <tr>
                <th scope="col">{libraryTexts.columns.name}</th>
                <th scope="col">{libraryTexts.columns.folder}</th>
                <th scope="col">{libraryTexts.columns.modified}</th>
                <th scope="col">{libraryTexts.columns.type}</th>
                <th scope="col">{libraryTexts.columns.size}</th>
                <th scope="col">
                  <span className="visually-hidden">{libraryTexts.actions}</span>
                </th>
              </tr>
            </thead>
            <tbody>
              {entries.map((entry) => (
                <Row key={entry.path} entry={entry} index={index} actions={actions} />
              ))}
            </tbody>
          </table>
        )
      ) : null}
    </section>
  );
}
