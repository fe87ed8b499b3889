// The check a reference (a link in a document or board) passes before the Studio treats it as a
// Vault path. It mirrors the native naming rules so that a bad link is refused where it is
// written, with the same words, instead of failing later inside a command.

import { VaultOperationError } from "./errors";
import { joinPath, parentFolder } from "./locator";

export type PathCheck =
  | { readonly ok: true; readonly path: string }
  | { readonly ok: false; readonly error: VaultOperationError };

const invalid = (detail: string, text: string): PathCheck => ({
  ok: false,
  error: new VaultOperationError("path_invalid", detail, text),
});
const escapes = (detail: string, text: string): PathCheck => ({
  ok: false,
  error: new VaultOperationError("path_escapes_vault", detail, text),
});

const reservedNames = new Set([
  "con",
  "prn",
  "aux",
  "nul",
  ...Array.from({ length: 9 }, (_, i) => `com${i + 1}`),
  ...Array.from({ length: 9 }, (_, i) => `lpt${i + 1}`),
]);

// eslint-disable-next-line no-control-regex
const unusableCharacter = /[<>:"|?*\u0000-\u001f]/;

export function checkVaultPath(text: string): PathCheck {
  if (text.length === 0) return invalid("A Vault path cannot be empty", text);
  if (text.includes("\u0000")) return invalid("A Vault path cannot contain NUL", text);
  const path = text.replace(/\\/g, "/");
  if (path.startsWith("/"))
    return escapes("A Vault path must be relative, and this one is absolute", text);
  if (/^[A-Za-z]:/.test(path)) {
    return escapes("A Vault path must be relative, and this one names a drive", text);
  }
  for (const segment of path.split("/")) {
    if (segment === "") return invalid("A Vault path cannot contain an empty segment", text);
    if (segment === ".") return invalid("A Vault path cannot contain a `.` segment", text);
    if (segment === "..") return escapes("A Vault path cannot traverse upwards", text);
    const quoted = `"${segment}"`;
    if (unusableCharacter.test(segment)) {
      return invalid(
        `${quoted} contains a character that is not usable in a filename on every platform`,
        text,
      );
    }
    const stem = segment.split(".")[0]?.toLowerCase() ?? "";
    if (reservedNames.has(stem))
      return invalid(`${quoted} is a reserved device name on Windows`, text);
    if (segment.endsWith(" ") || segment.endsWith(".")) {
      return invalid(`${quoted} ends with a space or a period, which Windows cannot store`, text);
    }
  }
  return { ok: true, path };
}

export const referenceRejected = "This link does not lead to a file inside the Vault.";

/**
 * Resolves a reference written in the document at `documentPath` against the document's folder.
 * Null when the reference cannot name a Vault file; otherwise the result of the path check.
 */
export function resolveReference(documentPath: string, reference: string): PathCheck | null {
  let decoded: string;
  try {
    decoded = decodeURIComponent(reference);
  } catch {
    return null;
  }
  if (decoded.length === 0 || decoded.startsWith("/") || /[:\\\u0000]/.test(decoded)) return null;
  const folder = parentFolder(documentPath);
  const segments = folder === "" ? [] : folder.split("/");
  for (const segment of decoded.split("/")) {
    if (segment === "" || segment === ".") continue;
    if (segment === "..") {
      if (segments.length === 0) return null;
      segments.pop();
      continue;
    }
    segments.push(segment);
  }
  return checkVaultPath(segments.reduce((path, segment) => joinPath(path, segment), ""));
}
