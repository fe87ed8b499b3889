// Removing TypeScript's type syntax so the block can run as JavaScript. Only types go: every
// other piece of syntax reaches the engine as written.

import { transform } from "sucrase";
import { typescriptTexts } from "../messages";
import { maxErrorChars } from "../javascript/serialise-limits";

export type StripResult =
  { readonly ok: true; readonly code: string } | { readonly ok: false; readonly text: string };

export function stripTypes(source: string): StripResult {
  try {
    const { code } = transform(source, {
      transforms: ["typescript"],
      filePath: "block.ts",
      disableESTransforms: true,
    });
    return { ok: true, code };
  } catch (error) {
    const message = error instanceof Error ? error.message : "";
    return {
      ok: false,
      text: message !== "" ? message.slice(0, maxErrorChars) : typescriptTexts.noStart,
    };
  }
}
