// What a tab says about its file above the editor: that its text lives only in memory, the save
// status line with the writer's choices, the latest notice, and how opening went. Document and
// board tabs draw the same lines; each brings its own texts, actions and block class.

export interface TabStatusLine<A extends string> {
  readonly kind: string;
  readonly text: string;
  readonly protectionNote: string | null;
  readonly actions: readonly A[];
}

export interface TabStatusProps<A extends string> {
  /** The tab's block class ("document-tab", "board-tab"); its notices are `<block>__notice`. */
  readonly block: string;
  /** The note that the text is held only in memory, while that is so. */
  readonly inMemoryNote: string | null;
  readonly statusLabel: string;
  readonly line: TabStatusLine<A> | null;
  readonly actionLabels: Readonly<Record<A, string>>;
  readonly actionsDisabled: boolean;
  readonly onAction: (action: A) => void;
  readonly notice: string | null;
}

export function TabStatus<A extends string>({
  block,
  inMemoryNote,
  statusLabel,
  line,
  actionLabels,
  actionsDisabled,
  onAction,
  notice,
}: TabStatusProps<A>) {
  return (
    <>
      {inMemoryNote !== null ? (
        <p className={`notice ${block}__notice`} role="note">
          {inMemoryNote}
        </p>
      ) : null}
      {line !== null ? (
        <div
          className="document-status-line"
          role="status"
          aria-label={statusLabel}
          data-kind={line.kind}
        >
          <p className="document-status-line__text">{line.text}</p>
          {line.protectionNote !== null ? (
            <p className="document-status-line__protection">{line.protectionNote}</p>
          ) : null}
          {line.actions.length > 0 ? (
            <div className="document-status-line__actions">
              {line.actions.map((action) => (
                <button
                  key={action}
                  type="button"
                  className="button"
                  disabled={actionsDisabled}
                  onClick={() => onAction(action)}
                >
                  {actionLabels[action]}
                </button>
              ))}
            </div>
          ) : null}
        </div>
      ) : null}
      {notice !== null ? (
        <p className={`notice ${block}__notice`} role="alert">
          {notice}
        </p>
      ) : null}
    </>
  );
}

/** "Opening…" while the file is read, and why it could not be opened once that failed. */
export function TabOpening({
  block,
  phase,
  openingText,
  openError,
}: {
  block: string;
  phase: string;
  openingText: string;
  openError: string | null;
}) {
  return (
    <>
      {phase === "opening" ? (
        <p className={`${block}__opening`} role="status">
          {openingText}
        </p>
      ) : null}
      {phase === "failed" ? (
        <p className={`notice ${block}__notice`} role="alert">
          {openError}
        </p>
      ) : null}
    </>
  );
}
