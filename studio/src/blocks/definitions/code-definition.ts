// The code block: a fenced block of code in a language, run where the language has a runner.

import {
  languageWarning,
  parseCodeFence,
  serialiseCodeFence,
  type CodeFence,
} from "../code/code-fence";
import {
  inertCapabilities,
  locateBlock,
  withinSourceLimit,
  type BlockDefinition,
} from "./block-definition";
import { definitionTexts } from "./messages";

export const codeDefinition: BlockDefinition<CodeFence> = {
  kind: "code",
  label: "Code",
  schemaId: "tavo.code-block",
  schemaVersion: 1,
  fallback: "A standard fenced code block, readable anywhere",
  capabilities: { ...inertCapabilities, run: "deterministic" },
  limits: { maxSourceBytes: 524288, maxDepth: 1 },
  locate: (text, position) => locateBlock("code", text, position),
  parse(source) {
    if (!withinSourceLimit(codeDefinition, source)) {
      return { ok: false, error: definitionTexts.tooLarge };
    }
    const parsed = parseCodeFence(source);
    return parsed.ok ? { ok: true, value: parsed.fence } : parsed;
  },
  serialise: serialiseCodeFence,
  toPlainText: (fence) => fence.body.join("\n"),
  validate(fence) {
    const warning = languageWarning(fence);
    return warning === null ? [] : [{ severity: "warning", message: warning }];
  },
};
