// Writing a callout back: the marker line with the token exactly as it was written, the fold
// mark and the title, then every body line quoted. Nothing else about the text is normalised.

import type { Callout } from "./callout-parse";
import { unknownCalloutTypeWarning } from "./messages";

const foldMarks = { none: "", open: "+", closed: "-" } as const;

export function serialiseCallout(callout: Callout): string {
  const title = callout.title === "" ? "" : ` ${callout.title}`;
  const first = `> [!${callout.sourceToken}]${foldMarks[callout.fold]}${title}`;
  const body = callout.body.map((line) => (line === "" ? ">" : `> ${line}`));
  return [first, ...body].join("\n");
}

/** The callout with a new body; line breaks of any kind become lines. */
export function withCalloutBody(callout: Callout, text: string): Callout {
  return { ...callout, body: text.replace(/\r\n?/g, "\n").split("\n") };
}

/** The callout's words without its marks: the heading, then the body. */
export function calloutPlainText(heading: string, callout: Callout): string {
  return [heading, ...callout.body].join("\n").trimEnd();
}

export interface CalloutWarning {
  readonly severity: "warning";
  readonly message: string;
}

export function calloutWarnings(callout: Callout): readonly CalloutWarning[] {
  return callout.type === null
    ? [{ severity: "warning", message: unknownCalloutTypeWarning(callout.sourceToken) }]
    : [];
}
