// What `vault_search` and `vault_search_status` answer, read field by field. Ranges arrive as
// UTF-8 byte offsets; they are turned into the Studio's string offsets here, once, so nothing
// else has to know about bytes.

import { isRecord, readBoolean, readFiniteNumber, readString } from "../shell/fields";
import { utf16Range } from "./utf8-offsets";

export type SearchKind = "markdown" | "canvas";

export interface TextRange {
  readonly from: number;
  readonly to: number;
}

export interface SearchHit {
  readonly path: string;
  readonly kind: SearchKind;
  readonly title: string;
  /** "name": the match is in the file name; "text": inside the document or board. */
  readonly field: "name" | "text";
  readonly line: number | null;
  /** The match in the file as UTF-8 byte offsets; converted against the text once it is open. */
  readonly byteLocation: { readonly start: number; readonly end: number } | null;
  readonly snippet: string;
  /** Matches inside `snippet`, in string (UTF-16) offsets. */
  readonly ranges: readonly TextRange[];
  readonly private: boolean;
}

export interface SearchAnswer {
  readonly query: string;
  readonly namesOnly: boolean;
  readonly hits: readonly SearchHit[];
}

export interface SearchStatus {
  readonly documents: number;
  readonly pending: number;
  readonly building: boolean;
  readonly rebuilt: boolean;
  readonly revision: number;
}

const count = (value: unknown): number => {
  const n = readFiniteNumber(value);
  return n !== undefined && n >= 0 ? Math.floor(n) : 0;
};

function bytePair(value: unknown): { start: number; end: number } | null {
  if (!Array.isArray(value) || value.length !== 2) return null;
  const [start, end] = value.map(readFiniteNumber);
  if (start === undefined || end === undefined || start < 0 || end < start) return null;
  return { start, end };
}

function readHit(value: unknown): SearchHit | null {
  if (!isRecord(value)) return null;
  const path = readString(value["path"]);
  if (path === undefined || path === "") return null;
  const snippet = readString(value["snippet"]) ?? "";
  const ranges: TextRange[] = [];
  for (const raw of Array.isArray(value["ranges"]) ? value["ranges"] : []) {
    const pair = bytePair(raw);
    const range = pair === null ? null : utf16Range(snippet, pair.start, pair.end);
    if (range !== null) ranges.push(range);
  }
  const line = readFiniteNumber(value["line"]);
  return {
    path,
    kind: value["kind"] === "canvas" ? "canvas" : "markdown",
    title: readString(value["title"]) ?? path,
    field: value["field"] === "name" ? "name" : "text",
    line: line !== undefined && line >= 1 ? Math.floor(line) : null,
    byteLocation: bytePair(value["location"]),
    snippet,
    ranges,
    private: readBoolean(value["private"]) ?? false,
  };
}

export function readSearchAnswer(value: unknown): SearchAnswer {
  const record = isRecord(value) ? value : {};
  const hits: SearchHit[] = [];
  for (const raw of Array.isArray(record["hits"]) ? record["hits"] : []) {
    const hit = readHit(raw);
    if (hit !== null) hits.push(hit);
  }
  return {
    query: readString(record["query"]) ?? "",
    namesOnly: readBoolean(record["namesOnly"]) ?? false,
    hits,
  };
}

export function readSearchStatus(value: unknown): SearchStatus {
  const record = isRecord(value) ? value : {};
  return {
    documents: count(record["documents"]),
    pending: count(record["pending"]),
    building: readBoolean(record["building"]) ?? false,
    rebuilt: readBoolean(record["rebuilt"]) ?? false,
    revision: count(record["revision"]),
  };
}
