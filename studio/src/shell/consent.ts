// The consent step every action passes through before it may drop a document's editor: a tab
// close, a navigation away, a Vault switch. Editors register with the coordinator and answer
// whether their text is protected; with no editor registered, every request commits at once.

export interface ConsentRequest {
  /** Buffer key of the document (or a tab id) whose editor would be released. */
  readonly key: string;
  /** Shown by the close notice, e.g. the tab title. */
  readonly title: string;
  /** Checked again before committing: the caller may have moved on meanwhile. */
  readonly stillPresent: () => boolean;
  readonly commit: () => void;
  readonly cancelled?: () => void;
}

export interface ConsentAllRequest {
  /** The action's title shown by the close notice ("Open Vault", "Close Vault", …). */
  readonly title: string;
  readonly commit: () => void;
  readonly cancelled?: () => void;
  /** Only these editors; all registered editors when absent. */
  readonly keys?: readonly string[];
}

export interface ConsentCoordinator {
  request(request: ConsentRequest): void;
  /** On commit every affected editor is frozen until `release` is called. */
  requestAll(request: ConsentAllRequest): void;
  release(): void;
}

/** The coordinator of a window without editors: nothing needs protecting, so all commits. */
export function createImmediateConsent(): ConsentCoordinator {
  return {
    request(request) {
      if (request.stillPresent()) request.commit();
      else request.cancelled?.();
    },
    requestAll(request) {
      request.commit();
    },
    release() {},
  };
}

/**
 * Asks consent for several documents one after another; `commit` runs only when every one
 * agreed, `cancelled` as soon as one refuses.
 */
export function requestEach(
  coordinator: ConsentCoordinator,
  items: readonly { key: string; title: string; stillPresent: () => boolean }[],
  commit: () => void,
  cancelled?: () => void,
): void {
  const step = (index: number): void => {
    const item = items[index];
    if (item === undefined) {
      commit();
      return;
    }
    coordinator.request({
      key: item.key,
      title: item.title,
      stillPresent: item.stillPresent,
      commit: () => step(index + 1),
      cancelled,
    });
  };
  step(0);
}
