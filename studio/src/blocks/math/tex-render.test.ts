// @vitest-environment happy-dom
import { readFileSync } from "node:fs";
import { join } from "node:path";
import katex from "katex";
import { describe, expect, it } from "vitest";
import { katexStyleSheet } from "./katex-styles";
import { mathTexts } from "./messages";
import { renderTex, type TexEngine } from "./tex-render";

describe("drawing TeX", () => {
  it("draws HTML with MathML beside it, in display and inline form", () => {
    const display = renderTex(katex, "\\frac{a}{b}", "display");
    expect(display.querySelector(".katex-display math mfrac")).not.toBeNull();
    expect(display.querySelector(".katex-html")).not.toBeNull();
    const inline = renderTex(katex, "x^2", "inline");
    expect(inline.tagName).toBe("SPAN");
    expect(inline.querySelector(".katex-display")).toBeNull();
    expect(inline.querySelector("math msup")).not.toBeNull();
  });

  it.each([
    ["an unknown command", "\\nosuchcommand{x}", "\\nosuchcommand"],
    ["a link, with trust off", "\\href{javascript:alert(1)}{click}", "\\href"],
    ["raw HTML, with trust off", "\\htmlClass{x}{y}", "\\htmlClass"],
  ])("draws %s in the error colour in place", (_what, latex, shown) => {
    const drawn = renderTex(katex, latex, "display");
    const marked = [...drawn.querySelectorAll<HTMLElement>(".katex-html [style]")].filter(
      (node) => node.style.color !== "" && node.textContent === shown,
    );
    expect(marked.length).toBeGreaterThan(0);
    expect(drawn.querySelector("a")).toBeNull();
    expect(drawn.querySelector(".x")).toBeNull();
  });

  it("draws a macro that expands forever as an error instead of hanging", () => {
    const drawn = renderTex(katex, "\\def\\a{\\a}\\a", "display");
    expect(drawn.querySelector(".katex-error")?.getAttribute("title")).toMatch(/expansion/i);
  });

  it("allows 500 macro expansions and no more", () => {
    const calls = (n: number) => `\\def\\f{x}${"\\f".repeat(n)}`;
    expect(renderTex(katex, calls(500), "inline").querySelector(".katex-error")).toBeNull();
    expect(renderTex(katex, calls(501), "inline").querySelector(".katex-error")).not.toBeNull();
  });

  it("caps sizes at 20 em", () => {
    const drawn = renderTex(katex, "\\rule{100em}{1em}", "display");
    const rule = drawn.querySelector<HTMLElement>(".katex-rule");
    expect(rule?.style.borderRightWidth).toBe("20em");
  });

  it("draws empty TeX as the placeholder square", () => {
    for (const latex of ["", "  \n "]) {
      const drawn = renderTex(katex, latex, "display");
      expect(drawn.getAttribute("aria-label")).toBe(mathTexts.emptyEquation);
      expect(drawn.querySelector(".tex__placeholder")).not.toBeNull();
    }
  });

  it("shows the source as code when the engine fails anyway", () => {
    const failing: TexEngine = {
      renderToString: () => {
        throw new TypeError("engine fault");
      },
    };
    const drawn = renderTex(failing, "<b>x</b>", "inline");
    expect(drawn.tagName).toBe("CODE");
    expect(drawn.textContent).toBe("<b>x</b>");
    expect(drawn.children).toHaveLength(0);
  });
});

describe("the engine's style sheet", () => {
  it("points every font face at one carried woff2 file and nothing else", () => {
    const css = readFileSync(join(process.cwd(), "node_modules/katex/dist/katex.min.css"), "utf8");
    const carried = new Map(
      [...css.matchAll(/fonts\/([\w-]+\.woff2)/g)].map(([, name]) => [
        name!,
        `tavo://localhost/assets/${name!.replace(".woff2", "-abc.woff2")}`,
      ]),
    );
    const sheet = katexStyleSheet(css, carried);
    const faces = sheet.match(/@font-face\{[^}]*\}/g) ?? [];
    expect(faces).toHaveLength(20);
    for (const face of faces) {
      const sources = face.match(/url\(/g) ?? [];
      expect(sources).toHaveLength(1);
      expect(face).toMatch(/url\("tavo:\/\/localhost\/assets\/KaTeX_[\w-]+-abc\.woff2"\)/);
      expect(face).not.toMatch(/url\(fonts\//);
      expect(face).toContain('format("woff2")');
    }
    expect(sheet).toContain(".katex-display");
  });
});
