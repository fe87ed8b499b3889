import { describe, expect, it } from "vitest";
import { readEditorPresentation, readExperience } from "./experience";

describe("reading the experience section", () => {
  it("gives the defaults for a missing or broken section", () => {
    for (const section of [undefined, null, "dark", [1]]) {
      expect(readExperience(section)).toEqual({
        appearanceMode: "system",
        accentPosition: 0,
        glassDensity: 1,
        reducedMotion: "system",
        reducedStimulation: false,
        caretBlink: true,
        typewriterScroll: false,
        interfaceSize: "default",
        fontFamily: "Inter",
      });
    }
  });

  it.each([
    [{ appearanceMode: "beige" }, "appearanceMode", "beige"],
    [{ appearanceMode: "sepia" }, "appearanceMode", "system"],
    [{ theme: "glassy" }, "appearanceMode", "glassy"],
    [{ appearanceMode: "nope", theme: "dark" }, "appearanceMode", "system"],
    [{ appearanceMode: "custom", accentPosition: 0.0005 }, "appearanceMode", "light"],
    [{ appearanceMode: "custom", accentPosition: 0.001 }, "appearanceMode", "light"],
    [{ appearanceMode: "custom", accentPosition: 0.9995 }, "appearanceMode", "dark"],
    [{ appearanceMode: "custom", accentPosition: 0.4 }, "appearanceMode", "custom"],
    [{ appearanceMode: "dark" }, "accentPosition", 1],
    [{ appearanceMode: "beige" }, "accentPosition", 0],
    [{ accentPosition: 1.7 }, "accentPosition", 1],
    [{ accentPosition: -0.2 }, "accentPosition", 0],
    [{ accentPosition: Number.POSITIVE_INFINITY }, "accentPosition", 0],
    [{ appearanceMode: "dark", accentPosition: "0.4" }, "accentPosition", 1],
    [{ glassDensity: 0.25 }, "glassDensity", 0.25],
    [{ glassDensity: 3 }, "glassDensity", 1],
    [{ glassDensity: Number.NaN }, "glassDensity", 0],
    [{ glassDensity: null }, "glassDensity", 1],
    [{ reducedMotion: "reduce" }, "reducedMotion", "reduce"],
    [{ reducedMotion: "less" }, "reducedMotion", "system"],
    [{ reducedStimulation: "yes" }, "reducedStimulation", false],
    [{ caretBlink: false }, "caretBlink", false],
    [{ caretBlink: 0 }, "caretBlink", true],
    [{ typewriterScroll: true }, "typewriterScroll", true],
    [{ interfaceSize: "largest" }, "interfaceSize", "largest"],
    [{ interfaceSize: "huge" }, "interfaceSize", "default"],
    [{ fontFamily: "Serif" }, "fontFamily", "Serif"],
    [{ fontFamily: "serif" }, "fontFamily", "Inter"],
  ])("reads %j with %s as %j", (section, field, expected) => {
    expect(readExperience(section)[field as keyof ReturnType<typeof readExperience>]).toBe(
      expected,
    );
  });

  it("keeps the other fields when one is invalid", () => {
    const experience = readExperience({
      appearanceMode: "beige",
      glassDensity: "thick",
      caretBlink: false,
    });
    expect(experience).toMatchObject({
      appearanceMode: "beige",
      glassDensity: 1,
      caretBlink: false,
    });
  });
});

describe("reading the editor presentation section", () => {
  it.each([
    [{ fontSize: 40 }, 32],
    [{ fontSize: "15" }, 15],
    [{ fontSize: 18 }, 18],
    [{ fontSize: 3 }, 12],
    [{ fontSize: Number.NaN }, 15],
    [{}, 15],
  ])("reads the font size of %j as %i", (section, size) => {
    expect(readEditorPresentation(section).fontSize).toBe(size);
  });

  it.each([
    [{ lineNumbers: true }, true],
    [{ lineNumbers: "true" }, false],
    [{ lineNumbers: 1 }, false],
    [{}, false],
  ])("reads line numbers of %j as %s", (section, value) => {
    expect(readEditorPresentation(section).lineNumbers).toBe(value);
  });

  it.each([
    ["scholarly", "scholarly"],
    ["Serif", "default"],
    [7, "default"],
  ])("reads the font family %j as %s", (fontFamily, expected) => {
    expect(readEditorPresentation({ fontFamily }).fontFamily).toBe(expected);
  });
});
