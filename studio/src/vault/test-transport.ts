// A stand-in for the native channel in unit tests: each command answers through a handler the
// test installs, and every call is recorded with its arguments as they would cross the wire.

import type { Transport, Unsubscribe } from "./transport";

export type CommandHandler = (args: Record<string, unknown>) => unknown;

export class TestTransport implements Transport {
  readonly available = true;
  readonly calls: { command: string; args: Record<string, unknown> }[] = [];
  private readonly handlers = new Map<string, CommandHandler>();
  readonly listeners = new Map<string, Set<(payload: unknown) => void>>();
  listenCalls = 0;
  unlistenCalls = 0;

  /** A handler may return a value, a promise, or throw the value the command rejects with. */
  on(command: string, handler: CommandHandler): this {
    this.handlers.set(command, handler);
    return this;
  }

  invoke(command: string, args: Record<string, unknown>): Promise<unknown> {
    // Arguments are copied as JSON, as the real channel does, so later mutation cannot leak in.
    this.calls.push({ command, args: JSON.parse(JSON.stringify(args)) });
    const handler = this.handlers.get(command);
    if (handler === undefined) return Promise.reject(`command ${command} not found`);
    try {
      return Promise.resolve(handler(args));
    } catch (reason) {
      return Promise.reject(reason);
    }
  }

  listen(event: string, handler: (payload: unknown) => void): Unsubscribe {
    this.listenCalls += 1;
    let set = this.listeners.get(event);
    if (set === undefined) {
      set = new Set();
      this.listeners.set(event, set);
    }
    set.add(handler);
    return () => {
      this.unlistenCalls += 1;
      set.delete(handler);
    };
  }

  emit(event: string, payload: unknown): void {
    for (const handler of [...(this.listeners.get(event) ?? [])]) handler(payload);
  }

  commands(): string[] {
    return this.calls.map((call) => call.command);
  }
}

/** A promise the test settles by hand, to hold an answer back while something else happens. */
export function deferred<T>(): {
  promise: Promise<T>;
  resolve: (value: T) => void;
  reject: (reason: unknown) => void;
} {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}
