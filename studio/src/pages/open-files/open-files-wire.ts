// What the program answers about the files it was asked to open, read field by field: a file
// without a path is left out; every other field falls back to its default.

import {
  isRecord,
  readBoolean,
  readNonEmptyString,
  readOneOf,
  readString,
} from "../../shell/fields";
import { lastSegment } from "../../vault/locator";
import { entryKinds, type EntryKind } from "../../vault/wire";

/** The native command the queued files are taken with, and the event that says more wait. */
export const takeOpenRequestsCommand = "app_take_open_requests";
export const readOpenedFileCommand = "app_read_opened_file";
export const openFilesEvent = "app://open-files";

export type FileKind = Exclude<EntryKind, "folder" | "unsupported-link">;
const fileKinds = entryKinds.filter(
  (kind): kind is FileKind => kind !== "folder" && kind !== "unsupported-link",
);

export type OpenRequest =
  | {
      readonly status: "accepted";
      /** Absolute and canonical. */
      readonly path: string;
      readonly name: string;
      readonly kind: FileKind;
    }
  | {
      readonly status: "refused";
      readonly path: string;
      readonly name: string;
      /** The sentence the program gives, shown as it is. */
      readonly refusal: string;
    };

export type AcceptedFile = Extract<OpenRequest, { status: "accepted" }>;

function readRequest(value: unknown): OpenRequest | undefined {
  if (!isRecord(value)) return undefined;
  const path = readNonEmptyString(value["path"]);
  if (path === undefined) return undefined;
  const name = readNonEmptyString(value["name"]) ?? (lastSegment(path) || path);
  const refusal = readString(value["refusal"]);
  if (refusal !== undefined) {
    return { status: "refused", path, name, refusal: refusal || name };
  }
  return {
    status: "accepted",
    path,
    name,
    kind: readOneOf(value["kind"], fileKinds) ?? "other-file",
  };
}

export function readOpenRequests(value: unknown): OpenRequest[] {
  if (!Array.isArray(value)) return [];
  return value.flatMap((item) => readRequest(item) ?? []);
}

export type ReadOnlyContent =
  | { readonly status: "loading" }
  | { readonly status: "text"; readonly text: string }
  | { readonly status: "not-text" }
  | { readonly status: "too-large" }
  | { readonly status: "failed"; readonly message: string };

/** The answer of `app_read_opened_file`; an answer of no known form is a failure. */
export function readReadOnlyContent(value: unknown, unreadable: string): ReadOnlyContent {
  if (!isRecord(value)) return { status: "failed", message: unreadable };
  const text = readString(value["text"]);
  if (text !== undefined) return { status: "text", text };
  if (readBoolean(value["notText"]) === true) return { status: "not-text" };
  if (readBoolean(value["tooLarge"]) === true) return { status: "too-large" };
  return { status: "failed", message: unreadable };
}
