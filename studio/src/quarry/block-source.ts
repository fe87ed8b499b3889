// The `tavo-quarry` block's source: a fence around a JSON object with the saved item, mode,
// minutes and entrance. Reading keeps the whole object so that writing back changes only the
// fields the block owns and leaves every other field as it was.

import { isRecord, readFiniteNumber, readNonEmptyString, readOneOf } from "../shell/fields";
import { readQuarryItem, type QuarryItem } from "./records";
import type { Entrance, SessionStart } from "./quarry-session";
import { sessionModes, type SessionMode } from "./settings";

export interface QuarryBlockState {
  readonly fields: Readonly<Record<string, unknown>>;
  readonly start: SessionStart;
  readonly description: string | null;
  /** An http or https address for "Copy link". */
  readonly url: string | null;
}

export interface FencedBody {
  readonly open: string;
  readonly body: string;
  readonly close: string;
}

export function splitFence(source: string): FencedBody | null {
  const lines = source.split("\n");
  if (lines.length < 2) return null;
  return {
    open: lines[0] ?? "",
    body: lines.slice(1, -1).join("\n"),
    close: lines[lines.length - 1] ?? "",
  };
}

const entrances: readonly Entrance[] = ["surprise", "subject"];

function readWebAddress(value: unknown): string | null {
  const text = readNonEmptyString(value);
  if (text === undefined) return null;
  try {
    const url = new URL(text);
    return url.protocol === "http:" || url.protocol === "https:" ? text : null;
  } catch {
    return null;
  }
}

/** The block's state, or null when its body is not a JSON object. */
export function readQuarryBlock(source: string): QuarryBlockState | null {
  const fence = splitFence(source);
  if (fence === null) return null;
  let value: unknown;
  try {
    value = JSON.parse(fence.body);
  } catch {
    return null;
  }
  if (!isRecord(value)) return null;
  const minutes = readFiniteNumber(value["minutes"]);
  return {
    fields: value,
    start: {
      item: readQuarryItem(value["quarry"]),
      mode: readOneOf<SessionMode>(value["mode"], sessionModes),
      minutes,
      entrance: readOneOf(value["entrance"], entrances),
    },
    description: readNonEmptyString(value["description"]) ?? null,
    url: readWebAddress(value["url"]),
  };
}

export interface SavedSelection {
  readonly item: QuarryItem | null;
  readonly mode: SessionMode;
  readonly minutes: number;
  readonly entrance: Entrance;
}

/** The block written back: the same fence, the object with two-space indentation. */
export function writeQuarryBlock(source: string, saved: SavedSelection): string | null {
  const fence = splitFence(source);
  const state = readQuarryBlock(source);
  if (fence === null || state === null) return null;
  const fields: Record<string, unknown> = { ...state.fields };
  if (saved.item !== null) {
    fields["quarry"] = saved.item;
    fields["description"] =
      saved.item.summary === "" ? saved.item.title : `${saved.item.title}: ${saved.item.summary}`;
  }
  fields["mode"] = saved.mode;
  fields["minutes"] = saved.minutes;
  fields["entrance"] = saved.entrance;
  return `${fence.open}\n${JSON.stringify(fields, null, 2)}\n${fence.close}`;
}
