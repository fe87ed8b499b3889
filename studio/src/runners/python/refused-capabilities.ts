// What code in the Python sandbox may not reach: the network in every form, other workers and
// channels, storage, the identity of the host and the way back to the frame. Each is replaced,
// on the worker's global object and on every prototype it inherits the original from, by a
// function that fails; called or constructed, it throws a fresh TypeError.

import { pythonTexts } from "../messages";

export const refusedCapabilities = [
  "fetch",
  "XMLHttpRequest",
  "WebSocket",
  "WebTransport",
  "EventSource",
  "Worker",
  "SharedWorker",
  "BroadcastChannel",
  "indexedDB",
  "caches",
  "navigator",
  "importScripts",
  "postMessage",
] as const;

export function refusedCapability(): never {
  throw new TypeError(pythonTexts.capabilityUnavailable);
}

function replace(target: object, name: string): void {
  Object.defineProperty(target, name, {
    value: refusedCapability,
    writable: false,
    enumerable: false,
    configurable: false,
  });
}

/**
 * Replaces every refused capability on `scope` and on each object of its prototype chain that
 * holds its own copy, so the original cannot be found again by walking up from the scope.
 * Throws when a capability cannot be replaced; the sandbox must then not run code.
 */
export function refuseCapabilities(scope: object): void {
  const chain: object[] = [];
  for (let link: object | null = scope; link !== null; link = Object.getPrototypeOf(link)) {
    chain.push(link);
  }
  for (const name of refusedCapabilities) {
    for (const link of chain) {
      if (link === scope || Object.hasOwn(link, name)) replace(link, name);
    }
  }
}

/**
 * The only host names the interpreter's `js` module offers: the refused capabilities, and the
 * few plain constructors the interpreter's own fetch helper builds its request with, so that a
 * fetch from Python reaches the refusal instead of failing on a missing name.
 */
export function sandboxGlobals(): Record<string, unknown> {
  const globals: Record<string, unknown> = Object.create(null) as Record<string, unknown>;
  for (const name of refusedCapabilities) globals[name] = refusedCapability;
  const plain = globalThis as unknown as Record<string, unknown>;
  for (const name of ["Object", "AbortController", "AbortSignal", "Request"]) {
    globals[name] = plain[name];
  }
  return globals;
}
