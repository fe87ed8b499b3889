// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { appearancePopupTexts } from "./appearance-texts";
import {
  appearanceStatus,
  applyAppearance,
  resolveAppearance,
  type SystemPreferences,
} from "./appearance";
import { AppearanceStore, type SystemPreferencesSource } from "./appearance-store";
import { readExperience } from "./experience";
import { MemoryStorage, Preferences, preferencesKey } from "./preferences";

const lightSystem: SystemPreferences = { prefersDark: false, prefersReducedMotion: false };
const darkSystem: SystemPreferences = { prefersDark: true, prefersReducedMotion: false };

describe("resolving the appearance", () => {
  it.each([
    [darkSystem, "dark", 1],
    [lightSystem, "light", 0],
  ] as const)("follows the system colour scheme for mode system", (system, theme, position) => {
    const resolved = resolveAppearance(
      readExperience({ appearanceMode: "system", accentPosition: 0.4 }),
      system,
    );
    expect(resolved.theme).toBe(theme);
    expect(resolved.accentPosition).toBe(position);
    expect(resolved.custom).toBeNull();
  });

  it("keeps a preset and its stored position whatever the system says", () => {
    const resolved = resolveAppearance(
      readExperience({ appearanceMode: "beige", accentPosition: 0.3 }),
      darkSystem,
    );
    expect(resolved).toMatchObject({
      theme: "beige",
      accentPosition: 0.3,
      custom: null,
      glass: null,
    });
  });

  it("computes a custom accent and takes its base as the theme", () => {
    const resolved = resolveAppearance(
      readExperience({ appearanceMode: "custom", accentPosition: 0.68 }),
      lightSystem,
    );
    expect(resolved.theme).toBe("dark");
    expect(resolved.custom?.base).toBe("dark");
  });

  it("resolves glass material only in the glassy theme", () => {
    const glassy = resolveAppearance(
      readExperience({ appearanceMode: "glassy", glassDensity: 0.5 }),
      lightSystem,
    );
    expect(glassy.glass).toEqual({ alpha: 0.155, scrim: 0.315 });
  });

  it.each([
    [{ reducedMotion: "system" }, { prefersDark: false, prefersReducedMotion: true }, true, false],
    [{ reducedMotion: "reduce" }, lightSystem, true, false],
    [{ reducedMotion: "full" }, lightSystem, false, true],
    [{ reducedMotion: "full", caretBlink: false }, lightSystem, false, false],
    [{ reducedMotion: "full" }, { prefersDark: false, prefersReducedMotion: true }, true, false],
  ])("reduces motion for %j under %j: %s, caret blinks: %s", (section, system, reduced, blink) => {
    const resolved = resolveAppearance(readExperience(section), system);
    expect(resolved.reducedMotion).toBe(reduced);
    expect(resolved.caretBlink).toBe(blink);
  });

  it("carries the interface scale and font stack", () => {
    const resolved = resolveAppearance(
      readExperience({ interfaceSize: "larger", fontFamily: "Serif" }),
      lightSystem,
    );
    expect(resolved.interfaceScale).toBe(1.12);
    expect(resolved.fontStack).toBe('"Iowan Old Style", Palatino, Georgia, serif');
  });
});

describe("the appearance status line", () => {
  it.each([
    [{ appearanceMode: "glassy", glassDensity: 0.25 }, "Glass density 75%"],
    [{ appearanceMode: "light" }, "Light theme"],
    [{ appearanceMode: "dark" }, "Dark theme"],
    [{ appearanceMode: "beige" }, "Beige preset — move to leave it"],
    [{ appearanceMode: "system" }, "Light theme"],
  ])("reads %j as %s", (section, text) => {
    const experience = readExperience(section);
    expect(
      appearanceStatus(
        experience,
        resolveAppearance(experience, lightSystem),
        appearancePopupTexts,
      ),
    ).toBe(text);
  });

  it("names the custom accent by its colour", () => {
    const experience = readExperience({ appearanceMode: "custom", accentPosition: 0.5 });
    const resolved = resolveAppearance(experience, lightSystem);
    expect(appearanceStatus(experience, resolved, appearancePopupTexts)).toBe(
      `Custom accent ${resolved.custom?.accent}`,
    );
  });
});

describe("applying the appearance to the document element", () => {
  it("sets and later removes the custom variables and attributes", () => {
    const element = document.createElement("html");
    const custom = readExperience({
      appearanceMode: "custom",
      accentPosition: 0.5,
      reducedStimulation: true,
      interfaceSize: "smaller",
    });
    applyAppearance(
      element,
      resolveAppearance(custom, { prefersDark: false, prefersReducedMotion: true }),
    );
    expect(element.getAttribute("data-appearance")).toBe("custom");
    expect(element.getAttribute("data-motion")).toBe("reduced");
    expect(element.getAttribute("data-stimulation")).toBe("reduced");
    expect(element.getAttribute("data-interface-size")).toBe("smaller");
    expect(element.style.getPropertyValue("--interface-scale")).toBe("0.9");
    expect(element.style.getPropertyValue("--tavo-accent")).toMatch(/^#[0-9a-f]{6}$/);
    expect(element.style.getPropertyValue("--studio-surface-document")).toMatch(/^#[0-9a-f]{6}$/);

    applyAppearance(
      element,
      resolveAppearance(
        readExperience({ appearanceMode: "glassy", glassDensity: 0.5 }),
        lightSystem,
      ),
    );
    expect(element.getAttribute("data-theme")).toBe("glassy");
    for (const attribute of ["data-appearance", "data-motion", "data-stimulation"]) {
      expect(element.hasAttribute(attribute)).toBe(false);
    }
    expect(element.style.getPropertyValue("--tavo-accent")).toBe("");
    expect(element.style.getPropertyValue("--studio-backdrop")).toBe("");
    expect(element.style.getPropertyValue("--studio-glass-alpha")).toBe("0.155");
    expect(element.style.getPropertyValue("--studio-glass-scrim")).toBe("0.315");

    applyAppearance(
      element,
      resolveAppearance(readExperience({ appearanceMode: "dark" }), lightSystem),
    );
    expect(element.style.getPropertyValue("--studio-glass-alpha")).toBe("");
  });
});

class FakeSystem implements SystemPreferencesSource {
  private listeners = new Set<() => void>();
  constructor(public value: SystemPreferences) {}
  get() {
    return this.value;
  }
  subscribe(listener: () => void) {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }
  change(value: SystemPreferences) {
    this.value = value;
    for (const listener of this.listeners) listener();
  }
}

function storedRecord(storage: MemoryStorage): Record<string, any> {
  return JSON.parse(storage.getItem(preferencesKey) ?? "{}");
}

describe("the appearance store", () => {
  it("stores a custom accent at 0.0005 back as the light preset", () => {
    const storage = new MemoryStorage();
    storage.setItem(
      preferencesKey,
      JSON.stringify({
        version: 1,
        experience: { appearanceMode: "custom", accentPosition: 0.0005 },
      }),
    );
    const element = document.createElement("html");
    const store = new AppearanceStore(
      new Preferences(storage),
      new FakeSystem(darkSystem),
      element,
    );
    expect(store.getSnapshot().resolved.theme).toBe("light");
    expect(element.getAttribute("data-theme")).toBe("light");
    expect(storedRecord(storage).experience.appearanceMode).toBe("light");
  });

  it("writes nothing at start when no section is stored", () => {
    const storage = new MemoryStorage();
    new AppearanceStore(new Preferences(storage), new FakeSystem(lightSystem), null);
    expect(storage.getItem(preferencesKey)).toBeNull();
  });

  it("re-resolves when the system colour scheme changes", () => {
    const system = new FakeSystem(lightSystem);
    const element = document.createElement("html");
    const store = new AppearanceStore(new Preferences(new MemoryStorage()), system, element);
    system.change(darkSystem);
    expect(store.getSnapshot().resolved.theme).toBe("dark");
    expect(element.getAttribute("data-theme")).toBe("dark");
  });

  it.each([
    ["light", 0.6, 0],
    ["dark", 0.6, 1],
    ["beige", 0.6, 0.6],
    ["glassy", 0.6, 0.6],
  ] as const)(
    "choosing the %s preset from position %s puts the spectrum at %s",
    (theme, from, to) => {
      const storage = new MemoryStorage();
      const store = new AppearanceStore(
        new Preferences(storage),
        new FakeSystem(lightSystem),
        null,
      );
      store.moveSpectrum(from);
      store.choosePreset(theme);
      expect(store.getSnapshot().experience).toMatchObject({
        appearanceMode: theme,
        accentPosition: to,
      });
      expect(storedRecord(storage).experience).toMatchObject({
        appearanceMode: theme,
        accentPosition: to,
      });
    },
  );

  it.each([
    [0.0004, "light"],
    [0.5, "custom"],
    [0.9993, "dark"],
  ])("moving the spectrum to %s sets the mode %s", (position, mode) => {
    const store = new AppearanceStore(
      new Preferences(new MemoryStorage()),
      new FakeSystem(lightSystem),
      null,
    );
    store.moveSpectrum(position);
    expect(store.getSnapshot().experience.appearanceMode).toBe(mode);
  });

  it("validates editor presentation changes and writes the section whole", () => {
    const storage = new MemoryStorage();
    const store = new AppearanceStore(new Preferences(storage), new FakeSystem(lightSystem), null);
    store.setEditorPresentation({ fontSize: 50 });
    expect(storedRecord(storage).editorPresentation).toEqual({
      fontFamily: "default",
      fontSize: 32,
      lineNumbers: false,
    });
  });
});
