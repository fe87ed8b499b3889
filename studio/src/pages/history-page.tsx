// History: what changed in the open Vault lately, newest first and grouped by local day, within
// a scope and a range the writer picks. Long ranges are drawn a page of rows at a time.

import { useMemo, useState, type MouseEvent } from "react";
import { useShell, useVault } from "../shell/providers";
import { SyncHistory } from "../sync/sync-history";
import { useStore } from "../shell/use-store";
import {
  groupByDay,
  historyEntries,
  historyMessage,
  historyRanges,
  historyScopes,
  indexActivity,
  localMidnight,
  type ActivityEntry,
  type HistoryRange,
  type HistoryScope,
} from "./activity";
import { formatTimeOfDay } from "./format";
import { pageStep, paging } from "./library-entries";
import { historyTexts, libraryTexts } from "./messages";
import { openEntry, wantsNewTab } from "./open-entry";
import { scanView } from "./scan-view";

const noActivity: readonly ActivityEntry[] = [];

function Choice<T extends string>({
  label,
  values,
  value,
  names,
  onChange,
}: {
  label: string;
  values: readonly T[];
  value: T;
  names: Record<T, string>;
  onChange: (value: T) => void;
}) {
  return (
    <div className="segmented" role="radiogroup" aria-label={label}>
      {values.map((option) => (
        <button
          key={option}
          type="button"
          role="radio"
          className="segmented__item"
          aria-checked={option === value}
          data-value={option}
          onClick={() => onChange(option)}
        >
          {names[option]}
        </button>
      ))}
    </div>
  );
}

export function HistoryPage() {
  const vault = useVault();
  const shell = useShell();
  const snapshot = useStore(vault);
  const [scope, setScope] = useState<HistoryScope>("all");
  const [range, setRange] = useState<HistoryRange>("today");
  const [limit, setLimit] = useState(pageStep);
  const view = scanView(snapshot);
  const now = Date.now();
  const activity = view.status === "ready" ? indexActivity(view.index) : noActivity;
  // A scan can hold 50,000 files: the rows are sorted again only when the scan, the choices or
  // the day change, not on every change of the Vault state.
  const today = localMidnight(now);
  const rows = useMemo(
    () => historyEntries(activity, scope, range, today),
    [activity, scope, range, today],
  );
  const page = paging(rows.length, limit);
  const groups = groupByDay(rows.slice(0, page.shown), now);
  const message = historyMessage(view, activity.length, rows.length);
  const more = page.more > 0 ? libraryTexts.showMore(page.more) : null;
  const choose =
    <T,>(set: (value: T) => void) =>
    (value: T) => {
      set(value);
      setLimit(pageStep);
    };

  return (
    <div className="page history-page" data-page="history">
      <header className="page__header">
        <h1 className="page__title">{historyTexts.title}</h1>
      </header>
      <div className="history-controls">
        <Choice
          label={historyTexts.scopeLabel}
          values={historyScopes}
          value={scope}
          names={historyTexts.scopes}
          onChange={choose(setScope)}
        />
        <Choice
          label={historyTexts.rangeLabel}
          values={historyRanges}
          value={range}
          names={historyTexts.ranges}
          onChange={choose(setRange)}
        />
      </div>
      {message !== null ? (
        <p className="history-empty" role="status">
          {message}
        </p>
      ) : null}
      {groups.map((group) => (
        <section key={group.day} className="history-day" aria-label={group.label}>
          <h2 className="history-day__title">{group.label}</h2>
          <ul className="history-rows">
            {group.entries.map((entry) => (
              <li
                key={entry.id}
                className="history-row"
                data-path={entry.path}
                data-kind={entry.kind}
              >
                <button
                  type="button"
                  className="history-row__open"
                  disabled={!entry.openable}
                  onClick={(event: MouseEvent) => {
                    const found =
                      view.status === "ready" ? view.index.byPath.get(entry.path) : undefined;
                    if (found !== undefined)
                      openEntry(shell, found, wantsNewTab(event) ? "new-tab" : "current");
                  }}
                >
                  <span className="history-row__title">{entry.title}</span>
                  <span className="history-row__event" data-event={entry.event}>
                    {historyTexts.events[entry.event]}
                  </span>
                  <span className="history-row__detail">{entry.detail}</span>
                  <time className="history-row__time" dateTime={new Date(entry.time).toISOString()}>
                    {formatTimeOfDay(entry.time)}
                  </time>
                  <span className="history-row__version" aria-label={historyTexts.version}>
                    {historyTexts.noVersion}
                  </span>
                </button>
              </li>
            ))}
          </ul>
        </section>
      ))}
      {more !== null ? (
        <button
          type="button"
          className="button library-more"
          onClick={() => setLimit(limit + pageStep)}
        >
          {more}
        </button>
      ) : null}
      <SyncHistory />
      <p className="history-note">{historyTexts.note}</p>
    </div>
  );
}
