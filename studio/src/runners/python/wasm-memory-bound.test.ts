import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { describe, expect, it } from "vitest";
import {
  boundWasmMemory,
  maxPythonMemoryPages,
  type MemoryBoundFailure,
} from "./wasm-memory-bound";

const header = [0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00];

function section(id: number, content: number[]): number[] {
  return [id, content.length, ...content];
}

const name = (text: string) => [text.length, ...[...text].map((char) => char.charCodeAt(0))];

/** A memory section declaring the given limits (flag byte and LEB bytes as written). */
const memories = (...limits: number[][]) => section(5, [limits.length, ...limits.flat()]);
/** An import section: one function import and one immutable i32 global import. */
const plainImports = section(2, [
  2,
  ...name("env"),
  ...name("f"),
  0x00,
  0x00,
  ...name("env"),
  ...name("g"),
  0x03,
  0x7f,
  0x00,
]);
const memoryImport = section(2, [1, ...name("env"), ...name("memory"), 0x02, 0x01, 0x01, 0x02]);
const customSection = section(0, [...name("note"), 0xff, 0xff]);
/** Exports memory 0 as "m", so a compiled fixture can be grown from outside. */
const exportMemory = section(7, [1, ...name("m"), 0x02, 0x00]);

const module = (...sections: number[][]) => new Uint8Array([...header, ...sections.flat()]);

/** The maximum of the one memory section of `bytes`, read back with the shape the fixtures use. */
function maximumBytes(bytes: Uint8Array, start: number, length: number): number[] {
  return [...bytes.slice(start, start + length)];
}

describe("bounding the interpreter's memory", () => {
  it.each([
    ["a 3-byte maximum of 65536 pages", [0x01, 0x10, 0x80, 0x80, 0x04], [0x80, 0xa0, 0x00]],
    [
      "the largest 5-byte maximum",
      [0x01, 0x01, 0xff, 0xff, 0xff, 0xff, 0x0f],
      [0x80, 0xa0, 0x80, 0x80, 0x00],
    ],
    ["a 2-byte maximum of 4097 pages", [0x01, 0x00, 0x81, 0x20], [0x80, 0x20]],
    ["a shared memory's maximum", [0x03, 0x01, 0x80, 0x80, 0x04], [0x80, 0xa0, 0x00]],
  ])("lowers %s in place, keeping its encoded length", (_name, limits, lowered) => {
    const original = module(customSection, plainImports, memories(limits));
    const result = boundWasmMemory(original);
    expect(result.ok).toBe(true);
    if (!result.ok) return;
    const maximumLength = lowered.length;
    const end = original.length;
    expect(result.bytes.length).toBe(end);
    expect(maximumBytes(result.bytes, end - maximumLength, maximumLength)).toEqual(lowered);
    expect([...result.bytes.slice(0, end - maximumLength)]).toEqual([
      ...original.slice(0, end - maximumLength),
    ]);
    expect([...original.slice(end - maximumLength)]).not.toEqual(lowered);
  });

  it.each([
    ["exactly the bound", [0x01, 0x01, 0x80, 0x20]],
    ["below the bound, padded", [0x01, 0x01, 0xe4, 0x80, 0x00]],
  ])("leaves a maximum %s unchanged", (_name, limits) => {
    const original = module(memories(limits));
    const result = boundWasmMemory(original);
    expect(result).toEqual({ ok: true, bytes: original });
    if (result.ok) expect(result.bytes).not.toBe(original);
  });

  it.each<[string, Uint8Array, MemoryBoundFailure]>([
    ["an empty file", new Uint8Array(), "not-wasm"],
    ["a wrong magic", new Uint8Array([0x00, 0x61, 0x73, 0x6e, 1, 0, 0, 0]), "not-wasm"],
    ["another version", new Uint8Array([0x00, 0x61, 0x73, 0x6d, 2, 0, 0, 0]), "not-wasm"],
    ["a truncated header", new Uint8Array(header.slice(0, 6)), "not-wasm"],
    ["no memory", module(plainImports), "memory-count"],
    ["two memories in one section", module(memories([1, 1, 2], [1, 1, 2])), "memory-count"],
    ["two memory sections", module(memories([1, 1, 2]), memories([1, 1, 2])), "memory-count"],
    ["an empty memory section", module(memories()), "memory-count"],
    ["an imported memory", module(memoryImport), "memory-import"],
    [
      "an imported and a defined memory",
      module(memoryImport, memories([1, 1, 2])),
      "memory-import",
    ],
    ["a memory without maximum", module(memories([0x00, 0x10])), "no-maximum"],
    ["a 64-bit memory", module(memories([0x05, 0x01, 0x80, 0x80, 0x04])), "memory64"],
    ["a custom page size", module(memories([0x09, 0x01, 0x02, 0x10])), "malformed"],
    [
      "a minimum above the bound",
      module(memories([0x01, 0x81, 0x20, 0x81, 0x20])),
      "minimum-too-large",
    ],
    ["a section running past the end", new Uint8Array([...header, 5, 9, 1, 1, 1]), "malformed"],
    [
      "a LEB of six bytes",
      module(memories([0x01, 0x01, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00])),
      "malformed",
    ],
    [
      "a 5-byte LEB past 32 bits",
      module(memories([0x01, 0x01, 0xff, 0xff, 0xff, 0xff, 0x1f])),
      "malformed",
    ],
    ["bytes after the memory", module(section(5, [1, 0x01, 0x01, 0x02, 0x00])), "malformed"],
    [
      "an unknown import kind",
      module(section(2, [1, ...name("e"), ...name("x"), 0x09, 0x00])),
      "malformed",
    ],
    [
      "an import list past its section",
      module(section(2, [2, ...name("e"), ...name("f"), 0x00, 0x00])),
      "malformed",
    ],
  ])("refuses %s", (_name, bytes, reason) => {
    expect(boundWasmMemory(bytes)).toEqual({ ok: false, reason });
  });

  it("gives a module that compiles and cannot grow past the bound", () => {
    const result = boundWasmMemory(module(memories([0x01, 0x01, 0x80, 0x80, 0x04]), exportMemory));
    expect(result.ok).toBe(true);
    if (!result.ok) return;
    const instance = new WebAssembly.Instance(new WebAssembly.Module(result.bytes));
    const memory = instance.exports.m as WebAssembly.Memory;
    expect(() => memory.grow(maxPythonMemoryPages)).toThrow(RangeError);
    expect(memory.buffer.byteLength).toBe(65536);
  });

  it("bounds the bundled interpreter", () => {
    const require = createRequire(import.meta.url);
    const bundled = new Uint8Array(readFileSync(require.resolve("pyodide/pyodide.asm.wasm")));
    const result = boundWasmMemory(bundled);
    expect(result.ok).toBe(true);
    if (!result.ok) return;
    expect(result.bytes.length).toBe(bundled.length);
    let changed = 0;
    for (let index = 0; index < bundled.length; index += 1) {
      if (result.bytes[index] !== bundled[index]) changed += 1;
    }
    expect(changed).toBeGreaterThan(0);
    expect(changed).toBeLessThanOrEqual(5);
    const again = boundWasmMemory(result.bytes);
    expect(again.ok && Buffer.from(again.bytes).equals(Buffer.from(result.bytes))).toBe(true);
  });
});
