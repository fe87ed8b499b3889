// What a Mermaid request must be before anything is loaded or any frame is made.

import { mermaidTexts } from "../messages";

export const maxMermaidChars = 20_000;
export const mermaidTimeouts = { min: 100, max: 10_000, fallback: 5000 } as const;

/** Configuration inside a diagram (an init directive or front matter) could unlock settings. */
const initDirective = /%%\s*\{/;
const frontMatterLine = /^[ \t]*---[ \t]*\r?$/m;

/** The refusal for this request, or null when it may be rendered. */
export function mermaidRefusal(source: string, signal: AbortSignal): string | null {
  if (signal.aborted) return mermaidTexts.stopped;
  if (source.trim() === "") return mermaidTexts.blank;
  if (source.length > maxMermaidChars) return mermaidTexts.tooLarge;
  if (initDirective.test(source) || frontMatterLine.test(source)) return mermaidTexts.directives;
  return null;
}

export function clampMermaidTimeout(timeoutMs: number | undefined): number {
  if (timeoutMs === undefined || !Number.isFinite(timeoutMs)) return mermaidTimeouts.fallback;
  return Math.min(mermaidTimeouts.max, Math.max(mermaidTimeouts.min, Math.round(timeoutMs)));
}
