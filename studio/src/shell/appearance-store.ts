// The appearance of the window: the two preference sections, the system's colour scheme and
// motion setting, and the resolved result applied to the document element on every change.

import {
  applyAppearance,
  resolveAppearance,
  type ResolvedAppearance,
  type SystemPreferences,
} from "./appearance";
import {
  editorPresentationSectionName,
  experienceSectionName,
  normaliseCustomMode,
  readEditorPresentation,
  readExperience,
  type EditorPresentation,
  type Experience,
  type Theme,
} from "./experience";
import { clamp } from "./fields";
import { Observable } from "./observable";
import type { Preferences } from "./preferences";

export interface SystemPreferencesSource {
  get(): SystemPreferences;
  subscribe(listener: () => void): () => void;
}

/** The system settings as the web view reports them through media queries. */
export function mediaQuerySource(win: Window): SystemPreferencesSource {
  const query = (text: string): MediaQueryList | null => {
    try {
      return typeof win.matchMedia === "function" ? win.matchMedia(text) : null;
    } catch {
      return null;
    }
  };
  const dark = query("(prefers-color-scheme: dark)");
  const motion = query("(prefers-reduced-motion: reduce)");
  return {
    get: () => ({
      prefersDark: dark?.matches ?? false,
      prefersReducedMotion: motion?.matches ?? false,
    }),
    subscribe(listener) {
      dark?.addEventListener("change", listener);
      motion?.addEventListener("change", listener);
      return () => {
        dark?.removeEventListener("change", listener);
        motion?.removeEventListener("change", listener);
      };
    },
  };
}

export interface AppearanceSnapshot {
  readonly experience: Experience;
  readonly editorPresentation: EditorPresentation;
  readonly resolved: ResolvedAppearance;
}

export class AppearanceStore extends Observable<AppearanceSnapshot> {
  private readonly stopSystem: () => void;

  constructor(
    private readonly preferences: Preferences,
    private readonly system: SystemPreferencesSource,
    private readonly target: HTMLElement | null,
  ) {
    const stored = preferences.readSection(experienceSectionName);
    const experience = readExperience(stored);
    const editorPresentation = readEditorPresentation(
      preferences.readSection(editorPresentationSectionName),
    );
    super({
      experience,
      editorPresentation,
      resolved: resolveAppearance(experience, system.get()),
    });
    // A stored section that read differently (a custom accent at an end of the spectrum, a value
    // out of range) is stored back in the form it is used in.
    if (stored !== undefined && JSON.stringify(stored) !== JSON.stringify(experience)) {
      preferences.writeSection(experienceSectionName, experience);
    }
    this.apply();
    this.stopSystem = system.subscribe(() => this.update(this.getSnapshot().experience));
  }

  dispose(): void {
    this.stopSystem();
  }

  private apply(): void {
    if (this.target !== null) applyAppearance(this.target, this.getSnapshot().resolved);
  }

  private update(experience: Experience, persist = false): void {
    if (persist) this.preferences.writeSection(experienceSectionName, experience);
    this.set({
      ...this.getSnapshot(),
      experience,
      resolved: resolveAppearance(experience, this.system.get()),
    });
    this.apply();
  }

  setExperience(patch: Partial<Experience>): void {
    this.update({ ...this.getSnapshot().experience, ...patch }, true);
  }

  /** Light sits at the spectrum's start and dark at its end; other presets keep the position. */
  choosePreset(theme: Theme): void {
    const position =
      theme === "light" ? 0 : theme === "dark" ? 1 : this.getSnapshot().experience.accentPosition;
    this.setExperience({ appearanceMode: theme, accentPosition: position });
  }

  moveSpectrum(position: number): void {
    const p = clamp(Number.isFinite(position) ? position : 0, 0, 1);
    this.setExperience({ appearanceMode: normaliseCustomMode("custom", p), accentPosition: p });
  }

  setGlassDensity(density: number): void {
    this.setExperience({ glassDensity: clamp(Number.isFinite(density) ? density : 0, 0, 1) });
  }

  setEditorPresentation(patch: Partial<EditorPresentation>): void {
    const editorPresentation = readEditorPresentation({
      ...this.getSnapshot().editorPresentation,
      ...patch,
    });
    this.preferences.writeSection(editorPresentationSectionName, editorPresentation);
    this.set({ ...this.getSnapshot(), editorPresentation });
  }
}
