import { describe, expect, it } from "vitest";
import { pythonTexts } from "../messages";
import {
  assetOnlyFetch,
  binaryAssetUrl,
  pythonAssetBase,
  stdlibAssetUrl,
  type ServedAsset,
} from "./sandbox-fetch";

const binary = new Uint8Array([0x00, 0x61, 0x73, 0x6d]).buffer;
const stdlib = new Uint8Array([0x50, 0x4b, 0x03, 0x04]).buffer;
const served = new Map<string, ServedAsset>([
  [binaryAssetUrl, { bytes: binary, contentType: "application/wasm" }],
  [stdlibAssetUrl, { bytes: stdlib, contentType: "application/zip" }],
]);

describe("the sandbox's fetch", () => {
  it("lives under an address that can never resolve", () => {
    expect(new URL(pythonAssetBase).hostname.endsWith(".invalid")).toBe(true);
  });

  it.each([
    ["the binary by text", () => binaryAssetUrl, binary, "application/wasm"],
    ["the binary by URL", () => new URL(binaryAssetUrl), binary, "application/wasm"],
    ["the library by request", () => new Request(stdlibAssetUrl), stdlib, "application/zip"],
  ])("answers %s from the bytes it was given", async (_name, input, bytes, type) => {
    const response = await assetOnlyFetch(served)(input());
    expect(response.status).toBe(200);
    expect(response.headers.get("Content-Type")).toBe(type);
    expect(new Uint8Array(await response.arrayBuffer())).toEqual(new Uint8Array(bytes));
  });

  it.each([
    ["the loopback address", "http://127.0.0.1:8080/probe.js", undefined],
    ["another file under the asset base", `${pythonAssetBase}pyodide-lock.json`, undefined],
    ["the binary with a query", `${binaryAssetUrl}?v=2`, undefined],
    ["the binary over plain http", binaryAssetUrl.replace("https:", "http:"), undefined],
    ["a relative address", "pyodide.asm.wasm", undefined],
    ["a data address", "data:text/plain,hello", undefined],
    ["the binary by POST", binaryAssetUrl, { method: "POST" }],
    ["something that is not an address", 42, undefined],
  ])("refuses %s with a fresh TypeError", async (_name, input, init) => {
    const fetchAsset = assetOnlyFetch(served);
    const first = await fetchAsset(input, init).catch((error: unknown) => error);
    const second = await fetchAsset(input, init).catch((error: unknown) => error);
    expect(first).toBeInstanceOf(TypeError);
    expect((first as TypeError).message).toBe(pythonTexts.networkUnavailable);
    expect(typeof (first as TypeError).stack).toBe("string");
    expect(second).not.toBe(first);
  });
});
