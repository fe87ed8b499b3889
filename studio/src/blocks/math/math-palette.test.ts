// @vitest-environment happy-dom
import katex from "katex";
import { describe, expect, it } from "vitest";
import { palettePreview } from "./equation-editor";
import { moreMathTools, paletteEntries } from "./math-palette";
import { renderTex } from "./tex-render";

describe("the palette", () => {
  it.each([...paletteEntries, ...moreMathTools].map((entry) => [entry.label, entry.latex]))(
    "%s inserts TeX the engine draws without an error",
    (_label, latex) => {
      const drawn = renderTex(katex, palettePreview(latex), "inline");
      expect(drawn.querySelector(".katex math")).not.toBeNull();
      const marked = [...drawn.querySelectorAll<HTMLElement>(".katex-html [style]")].filter(
        (node) => node.style.color !== "",
      );
      expect(marked).toEqual([]);
      expect(palettePreview(latex)).not.toMatch(/#[0?]/);
    },
  );
});
