// The only network the Python sandbox has while the interpreter loads: the interpreter asks for
// its binary and its standard library under an address that can never resolve (the reserved
// ".invalid" domain), and those two requests are answered from the bytes the sandbox was handed.
// Every other request is refused without touching the network.
//
// A refusal is always a fresh TypeError made here: the engine's own fetch rejections carry no
// stack, and the interpreter then never settles an awaited fetch.

import { pythonTexts } from "../messages";

export const pythonAssetBase = "https://python-assets.tavo.invalid/";
export const binaryAssetUrl = `${pythonAssetBase}pyodide.asm.wasm`;
export const stdlibAssetUrl = `${pythonAssetBase}python_stdlib.zip`;

export interface ServedAsset {
  readonly bytes: ArrayBuffer;
  readonly contentType: string;
}

export type SandboxFetch = (input: unknown, init?: { method?: string }) => Promise<Response>;

function requestedUrl(input: unknown): string | null {
  if (typeof input === "string") return input;
  if (input instanceof URL) return input.href;
  if (typeof Request !== "undefined" && input instanceof Request) return input.url;
  return null;
}

function requestedMethod(input: unknown, init?: { method?: string }): string {
  const method = init?.method ?? (input instanceof Request ? input.method : "GET");
  return method.toUpperCase();
}

/** A fetch that serves exactly the given addresses, with GET, and refuses everything else. */
export function assetOnlyFetch(assets: ReadonlyMap<string, ServedAsset>): SandboxFetch {
  return async (input, init) => {
    const url = requestedUrl(input);
    const asset = url === null ? undefined : assets.get(url);
    if (asset === undefined || requestedMethod(input, init) !== "GET") {
      throw new TypeError(pythonTexts.networkUnavailable);
    }
    return new Response(asset.bytes, {
      status: 200,
      headers: { "Content-Type": asset.contentType },
    });
  };
}
