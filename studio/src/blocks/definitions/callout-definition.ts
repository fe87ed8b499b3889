// The callout block: a block quote whose first line carries a "[!type]" marker.

import { calloutHeading, parseCallout, type Callout } from "../callout/callout-parse";
import { calloutPlainText, calloutWarnings, serialiseCallout } from "../callout/callout-write";
import {
  inertCapabilities,
  locateBlock,
  withinSourceLimit,
  type BlockDefinition,
} from "./block-definition";
import { definitionTexts } from "./messages";

export const calloutDefinition: BlockDefinition<Callout> = {
  kind: "callout",
  label: "Callout",
  schemaId: "tavo.callout-block",
  schemaVersion: 1,
  fallback: "An ordinary Markdown blockquote, readable anywhere",
  capabilities: inertCapabilities,
  limits: { maxSourceBytes: 65536, maxDepth: 4 },
  locate: (text, position) => locateBlock("callout", text, position),
  parse(source) {
    if (!withinSourceLimit(calloutDefinition, source)) {
      return { ok: false, error: definitionTexts.tooLarge };
    }
    const parsed = parseCallout(source);
    return parsed.ok ? { ok: true, value: parsed.callout } : parsed;
  },
  serialise: serialiseCallout,
  toPlainText: (callout) => calloutPlainText(calloutHeading(callout), callout),
  validate: calloutWarnings,
};
