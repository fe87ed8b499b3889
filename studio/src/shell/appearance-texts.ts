// Texts of the appearance popup and the Settings dialog.

import type { Theme } from "./experience";

export const presetTexts: Record<Theme, { label: string; description: string }> = {
  light: { label: "Light", description: "Clean, bright, and focused." },
  dark: { label: "Dark", description: "Deep, immersive, and easy on the eyes." },
  beige: { label: "Beige", description: "Warm, calm, and easygoing." },
  glassy: { label: "Glassy", description: "Modern, fluid, and atmospheric." },
};

export const appearancePopupTexts = {
  title: "Appearance",
  spectrum: "Accent colour",
  density: "Glass density",
  glassDensity: (percent: number) => `Glass density ${percent}%`,
  customAccent: (hex: string) => `Custom accent ${hex}`,
  lightTheme: "Light theme",
  darkTheme: "Dark theme",
  preset: (mode: string) => `${mode} preset — move to leave it`,
} as const;

export const settingsSections = [
  "Beta",
  "Updates",
  "Appearance",
  "Editor",
  "Library",
  "Wisp",
  "Sync",
  "Account",
] as const;
export type SettingsSection = (typeof settingsSections)[number];

export const disabledSettingsSections: readonly SettingsSection[] = ["Library"];

export const settingsTexts = {
  title: "Settings",
  close: "Close Settings",
  notInBeta: "Not in this beta",
  interfaceSize: "Interface size",
  theme: "Theme",
  customActive: "A custom appearance is active. Choose a preset to return to it.",
  fontFamily: "Font family",
  language: "Language",
  languageValue: "English",
  languageDisabled: "Not in this beta — TAVO is English only",
  startup: "On start-up",
  startupValue: "Open last workspace",
  reduceMotion: "Reduce motion",
  reduceMotionChoices: { system: "Follow the system", reduce: "Reduce", full: "Full motion" },
  libraryView: "Default library view",
  libraryViewValue: "Card view",
  caretBlink: "Caret blink",
  caretBlinkDetail: "The caret rests solid while you type and blinks gently when you stop.",
  typewriterScroll: "Typewriter scroll",
  typewriterScrollDetail: "Hold the line you are writing near the middle of the page.",
  writingFont: "Writing font",
  account: "Not signed in",
  platformFallback: "This is the build installed on this computer.",
  platformLine: (appName: string, version: string, os: string, arch: string) =>
    `${appName} ${version} · ${os} · ${arch}`,
} as const;

export const betaStatements: readonly { title: string; explanation: string }[] = [
  {
    title: "Wisp does not use a language model",
    explanation:
      "Wisp answers from a small responder inside TAVO. Nothing you write is sent anywhere to produce its replies.",
  },
  {
    title: "There are no accounts",
    explanation:
      "Your Vault lives in its folder on this computer. Sync keeps it on a WebDAV server of your choosing only once you set it up and start it.",
  },
  {
    title: "TAVO does not update itself",
    explanation:
      "New builds of this beta are sent to you directly; TAVO contacts no update service.",
  },
  {
    title: "The Quarry catalogue is not published",
    explanation:
      "Quarry has no catalogue to reach in this build, so it shows what it can without one.",
  },
];

export const updateTexts = {
  current: (version: string) => `TAVO ${version}`,
  check: "Check for updates",
  checking: "Checking…",
  available: (version: string) => `TAVO ${version} is available`,
  install: "Download and install",
  installing: "Installing…",
  unsaved:
    "Some work has not been saved yet, so TAVO did not install the update. Try again in a moment.",
  unreachable: "TAVO could not reach the update service.",
  notOffered:
    "TAVO 0.1 is a private beta and new builds are sent to you directly. Nothing was contacted, and your Vault and your writing are unaffected.",
  upToDate: "This is the newest build of TAVO.",
  installFailed: "The update could not be installed. Your Vault and your writing are unaffected.",
} as const;
