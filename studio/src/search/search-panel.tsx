// The Vault search panel: a query over every document's text and every board's cards, results
// grouped by item with the matches highlighted. Enter or a click opens the item and selects the
// match; progress shows while the index is first read.

import { FileText, LayoutDashboard, Lock, Search } from "lucide-react";
import { useEffect, useMemo, useRef, useState } from "react";
import { useEditing, useServices, useShell, useVault } from "../shell/providers";
import { useStore } from "../shell/use-store";
import { searchTexts } from "./messages";
import { openItem, selectWhenShown } from "./open-match";
import { searchStatus, searchVault } from "./search-client";
import { SearchDialogFrame } from "./search-dialog-frame";
import { groupHits, snippetPieces, type ResultGroup } from "./search-results";
import type { SearchAnswer, SearchHit, SearchStatus } from "./search-wire";
import { useResultList, type ResultOption } from "./use-result-list";
import "./search.css";

/** Typing pauses this long before a query is sent, so each keystroke does not cost a search. */
const queryDelayMs = 120;
/** How often progress and changes are asked for while the panel is open. */
const statusIntervalMs = 700;

interface Props {
  readonly onClose: () => void;
}

type Outcome =
  | { readonly state: "idle" }
  | { readonly state: "answered"; readonly answer: SearchAnswer }
  | { readonly state: "failed" };

export function SearchPanel({ onClose }: Props) {
  const services = useServices();
  const shell = useShell();
  const documents = useEditing().surface?.documents;
  const { vault } = useStore(useVault());
  const vaultId = vault.phase === "open" ? vault.descriptor.vaultId : null;
  const [query, setQuery] = useState("");
  const [outcome, setOutcome] = useState<Outcome>({ state: "idle" });
  const [status, setStatus] = useState<SearchStatus | null>(null);
  const [active, setActive] = useState(0);
  const sequence = useRef(0);

  const revision = status?.revision ?? 0;
  useEffect(() => {
    if (vaultId === null) return;
    const trimmed = query.trim();
    const mine = ++sequence.current;
    if (trimmed === "") {
      setOutcome({ state: "idle" });
      return;
    }
    const timer = setTimeout(() => {
      searchVault(services.call, vaultId, trimmed).then(
        (answer) => {
          if (sequence.current !== mine) return;
          setOutcome({ state: "answered", answer });
        },
        () => {
          if (sequence.current === mine) setOutcome({ state: "failed" });
        },
      );
    }, queryDelayMs);
    return () => clearTimeout(timer);
    // The index's revision re-runs the query, so what is shown follows changes to the Vault.
  }, [services, vaultId, query, revision]);

  useEffect(() => {
    if (vaultId === null) return;
    let live = true;
    const ask = () =>
      searchStatus(services.call, vaultId).then(
        (next) => {
          if (live) setStatus(next);
        },
        () => undefined,
      );
    void ask();
    const timer = setInterval(() => void ask(), statusIntervalMs);
    return () => {
      live = false;
      clearInterval(timer);
    };
  }, [services, vaultId]);

  const answer = outcome.state === "answered" ? outcome.answer : null;
  const groups = useMemo(() => (answer === null ? [] : groupHits(answer.hits)), [answer]);
  const hits = useMemo(() => groups.flatMap((g) => g.matches.map((m) => m.hit)), [groups]);
  useEffect(() => setActive(0), [answer]);

  const open = (hit: SearchHit) => {
    if (vaultId === null || answer === null) return;
    const locator = openItem(shell, vaultId, hit.path, hit.kind);
    onClose();
    if (hit.kind === "markdown" && hit.field === "text" && documents !== undefined)
      selectWhenShown(documents, locator, hit, answer.query);
  };

  const { listId, onKeyDown, combobox, option } = useResultList({
    items: hits,
    active,
    setActive,
    onOpen: open,
    onClose,
  });

  return (
    <SearchDialogFrame
      className="search-dialog"
      label={searchTexts.title}
      closeLabel={searchTexts.close}
      onClose={onClose}
      onKeyDown={onKeyDown}
      field={
        <>
          <Search className="search-dialog__glyph" aria-hidden="true" />
          <input
            {...combobox}
            className="search-dialog__input"
            type="search"
            aria-label={searchTexts.inputLabel}
            placeholder={searchTexts.placeholder}
            value={query}
            disabled={vaultId === null}
            onChange={(event) => setQuery(event.target.value)}
          />
        </>
      }
    >
      <StatusLine vaultId={vaultId} query={query} outcome={outcome} status={status} />
      <div id={listId} className="search-results" role="listbox" aria-label={searchTexts.results}>
        {groups.map((group) => (
          <ResultGroupView key={group.path} group={group} option={option} />
        ))}
      </div>
    </SearchDialogFrame>
  );
}

function StatusLine(props: {
  vaultId: string | null;
  query: string;
  outcome: Outcome;
  status: SearchStatus | null;
}) {
  const { vaultId, query, outcome, status } = props;
  const lines: string[] = [];
  if (vaultId === null) lines.push(searchTexts.noVault);
  else if (status?.building)
    lines.push(
      status.documents + status.pending > 0
        ? searchTexts.indexing(status.documents, status.pending)
        : searchTexts.indexingStarted,
    );
  if (status?.rebuilt && status.building) lines.push(searchTexts.rebuilt);
  if (vaultId !== null) {
    if (outcome.state === "failed") lines.push(searchTexts.failed);
    else if (outcome.state === "idle" && query.trim() === "") lines.push(searchTexts.typeMore);
    else if (outcome.state === "answered") {
      const { answer } = outcome;
      if (answer.namesOnly) lines.push(searchTexts.namesOnly);
      if (answer.hits.length === 0) lines.push(searchTexts.nothingFound(answer.query));
      else
        lines.push(
          searchTexts.found(answer.hits.length, new Set(answer.hits.map((h) => h.path)).size),
        );
    }
  }
  return (
    <div className="search-dialog__status" role="status" aria-live="polite">
      {lines.map((line) => (
        <p key={line}>{line}</p>
      ))}
    </div>
  );
}

function ResultGroupView(props: {
  group: ResultGroup;
  option: (position: number, hit: SearchHit) => ResultOption;
}) {
  const { group, option } = props;
  const KindIcon = group.kind === "canvas" ? LayoutDashboard : FileText;
  return (
    <div className="search-group" role="group" aria-label={group.title}>
      <div className="search-group__head" aria-hidden="true">
        <KindIcon className="search-group__icon" />
        <span className="search-group__title">{group.title}</span>
        <span className="search-group__path">{group.path}</span>
      </div>
      {group.matches.map(({ hit, position }) => (
        <div key={position} {...option(position, hit)} className="search-hit">
          <span className="search-hit__where">
            {hit.field === "name"
              ? searchTexts.inName
              : hit.line !== null
                ? searchTexts.line(hit.line)
                : ""}
          </span>
          <span className="search-hit__snippet">
            {snippetPieces(hit.snippet, hit.ranges).map((piece, index) =>
              piece.match ? (
                <mark key={index} className="search-hit__match">
                  {piece.text}
                </mark>
              ) : (
                <span key={index}>{piece.text}</span>
              ),
            )}
          </span>
          {hit.private ? (
            <span className="search-hit__private" title={searchTexts.privateMatch}>
              <Lock aria-hidden="true" />
              <span className="visually-hidden">{searchTexts.privateMatch}</span>
            </span>
          ) : null}
        </div>
      ))}
    </div>
  );
}
