// The native channel as the Vault client sees it. The desktop program supplies the real one; a
// page outside the program has none, and says so through `available`.

export type Unsubscribe = () => void;

export interface Transport {
  readonly available: boolean;
  /** Resolves with the command's JSON result or rejects with its failure value. */
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
  /** The unsubscribe function may arrive late; see the change-event hub. */
  listen(event: string, handler: (payload: unknown) => void): Unsubscribe | Promise<Unsubscribe>;
}

export const bridgeMissingDetail = "The Studio is not running inside the TAVO desktop program.";

/** The channel of a page outside the desktop program: every command fails, no event arrives. */
export const absentTransport: Transport = {
  available: false,
  invoke: () => Promise.reject(bridgeMissingDetail),
  listen: () => () => {},
};
