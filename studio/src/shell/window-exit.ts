// The answer to the program's exit request: every open document gets its consent step under the
// title "Close TAVO", then the page goes inert and confirms the exit. If the confirmation fails,
// the page comes back and the editors are released, so nothing is left frozen.

import type { ConsentCoordinator } from "./consent";

export const exitRequestEvent = "tavo:request-editor-exit";
export const closeTitle = "Close TAVO";

export interface ExitHost {
  readonly consent: () => ConsentCoordinator;
  readonly confirmExit: () => Promise<unknown>;
  readonly setInert: (inert: boolean) => void;
}

export function answerExitRequest(host: ExitHost): void {
  const consent = host.consent();
  consent.requestAll({
    title: closeTitle,
    commit: () => {
      host.setInert(true);
      host.confirmExit().catch(() => {
        host.setInert(false);
        consent.release();
      });
    },
  });
}

export function listenForExitRequests(
  listen: (event: string, handler: (payload: unknown) => void) => unknown,
  host: ExitHost,
): void {
  listen(exitRequestEvent, () => answerExitRequest(host));
}
