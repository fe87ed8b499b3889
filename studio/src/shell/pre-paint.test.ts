// @vitest-environment happy-dom
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { preferencesKey } from "./preferences";

// The pre-paint script runs inline in index.html before any module; it is tested as shipped.
const html = readFileSync(join(import.meta.dirname, "..", "..", "index.html"), "utf8");
const inline = /<script>([\s\S]*?)<\/script>/.exec(html)?.[1] ?? "";

function paint(stored: unknown, systemDark: boolean): string | null {
  vi.spyOn(window, "matchMedia").mockImplementation(
    (query: string) => ({ matches: systemDark && query.includes("dark") }) as MediaQueryList,
  );
  if (stored !== undefined) {
    window.localStorage.setItem(
      preferencesKey,
      typeof stored === "string" ? stored : JSON.stringify(stored),
    );
  }
  new Function(inline)();
  return document.documentElement.getAttribute("data-theme");
}

describe("the pre-paint script", () => {
  beforeEach(() => {
    window.localStorage.clear();
    document.documentElement.removeAttribute("data-theme");
    vi.restoreAllMocks();
  });

  it("is a plain inline script in index.html", () => {
    expect(inline).toContain(preferencesKey);
  });

  it.each([
    ["nothing stored, system dark", undefined, true, "dark"],
    ["nothing stored, system light", undefined, false, "light"],
    [
      "a stored beige preset",
      { version: 1, experience: { appearanceMode: "beige" } },
      true,
      "beige",
    ],
    [
      "a stored glassy preset",
      { version: 1, experience: { appearanceMode: "glassy" } },
      false,
      "glassy",
    ],
    [
      "custom past the middle",
      { version: 1, experience: { appearanceMode: "custom", accentPosition: 0.7 } },
      false,
      "dark",
    ],
    [
      "custom at the middle",
      { version: 1, experience: { appearanceMode: "custom", accentPosition: 0.5 } },
      true,
      "light",
    ],
    ["mode system", { version: 1, experience: { appearanceMode: "system" } }, true, "dark"],
    [
      "another record version",
      { version: 2, experience: { appearanceMode: "beige" } },
      false,
      "light",
    ],
    ["text that does not parse", "{oops", true, "dark"],
    ["an unknown mode", { version: 1, experience: { appearanceMode: "neon" } }, false, "light"],
  ])("paints %s", (_case, stored, systemDark, theme) => {
    expect(paint(stored, systemDark)).toBe(theme);
  });

  it("keeps the system choice when storage throws", () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    expect(paint(undefined, true)).toBe("dark");
  });
});
