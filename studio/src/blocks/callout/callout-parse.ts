// The callout's stored form: a block quote whose first line is "[!type]", an optional fold mark
// ("+" open, "-" closed) and an optional title; the lines after it are the body. Parsing only
// reads; the text is never rewritten here.

import { calloutTexts, calloutTypes, type CalloutType } from "./messages";

export type CalloutFold = "none" | "open" | "closed";

export interface Callout {
  /** The known type for the token (aliases included), or null for a token TAVO does not know. */
  readonly type: CalloutType | null;
  /** The token exactly as written. */
  readonly sourceToken: string;
  readonly title: string;
  readonly fold: CalloutFold;
  readonly body: readonly string[];
}

export type CalloutParse =
  { readonly ok: true; readonly callout: Callout } | { readonly ok: false; readonly error: string };

const marker = /^\[!([^\]\s]+)\]([+-]?)\s*(.*)$/;

/** A line without up to three spaces, ">" and one optional blank. */
function unquoted(line: string): string {
  return line.replace(/^ {0,3}> ?/, "");
}

export function calloutType(token: string): CalloutType | null {
  const lower = token.toLowerCase();
  const known = calloutTypes.find(
    (type) => type.token === lower || (type.aliases as readonly string[]).includes(lower),
  );
  return known?.token ?? null;
}

export function parseCallout(source: string): CalloutParse {
  const lines = source.replace(/\r\n?/g, "\n").split("\n").map(unquoted);
  if (lines.every((line) => line.trim() === ""))
    return { ok: false, error: calloutTexts.emptyQuote };
  const match = marker.exec(lines[0]!.trimEnd());
  if (match === null) return { ok: false, error: calloutTexts.noMarker };
  const [, token = "", foldMark = "", title = ""] = match;
  return {
    ok: true,
    callout: {
      type: calloutType(token),
      sourceToken: token,
      title: title.trim(),
      fold: foldMark === "+" ? "open" : foldMark === "-" ? "closed" : "none",
      body: lines.slice(1),
    },
  };
}

/** The name the callout shows: its title, else its type's label, else its token. */
export function calloutHeading(callout: Callout): string {
  if (callout.title !== "") return callout.title;
  const known = calloutTypes.find((type) => type.token === callout.type);
  return known?.label ?? callout.sourceToken;
}
