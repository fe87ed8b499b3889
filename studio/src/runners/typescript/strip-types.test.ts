import { createRequire } from "node:module";
import { describe, expect, it } from "vitest";
import { runJavaScript } from "../javascript/run-javascript";
import { stripTypes } from "./strip-types";

const wasmLocation = createRequire(import.meta.url).resolve(
  "@jitl/quickjs-wasmfile-release-sync/wasm",
);

describe("stripTypes", () => {
  it.each([
    ["annotations and interfaces", "interface P { x: number }\nconst p: P = { x: 1 };\np.x", 1],
    ["generics and casts", "const id = <T,>(v: T): T => v;\nid<number>(20 as number) + 1", 21],
    ["type aliases and satisfies", "type N = number;\nconst n = 5 satisfies N;\nn", 5],
    ["a top-level return", "const n: number = 42;\nreturn n", 42],
  ])("removes %s and the rest runs", async (_name, source, value) => {
    const stripped = stripTypes(source);
    expect(stripped.ok).toBe(true);
    if (!stripped.ok) return;
    const result = await runJavaScript(
      { source: stripped.code, timeoutMs: 2000, maxOutputChars: 32768 },
      { wasmLocation },
    );
    expect(result).toEqual({ kind: "text", text: String(value) });
  });

  it("leaves newer syntax as written", () => {
    const stripped = stripTypes(
      "const a: number | undefined = undefined;\na ?? 1; a?.toFixed(); class C { #x = 1 }",
    );
    expect(stripped).toEqual({
      ok: true,
      code: "const a = undefined;\na ?? 1; a?.toFixed(); class C { #x = 1 }",
    });
  });

  it("answers a syntax error with its message", () => {
    const stripped = stripTypes("let x: = 1");
    expect(stripped.ok).toBe(false);
    if (stripped.ok) return;
    expect(stripped.text).toMatch(/Unexpected token \(1:\d+\)/);
  });
});
