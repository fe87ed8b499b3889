// The document locator `<vaultId>:<relative path>`: how the Studio names a document or board
// across tabs, recents and sessions.

export interface DocumentLocator {
  readonly vaultId: string;
  readonly path: string;
}

export function formatLocator(vaultId: string, path: string): string {
  return `${vaultId}:${path}`;
}

export function notALocatorMessage(text: string): string {
  return `Not a document locator: ${text}`;
}

/** Splits at the first ":"; a colon that is missing, first or last makes it no locator. */
export function parseLocator(text: string): DocumentLocator {
  const colon = text.indexOf(":");
  if (colon <= 0 || colon === text.length - 1) throw new Error(notALocatorMessage(text));
  return { vaultId: text.slice(0, colon), path: text.slice(colon + 1) };
}

export function tryParseLocator(text: string): DocumentLocator | null {
  try {
    return parseLocator(text);
  } catch {
    return null;
  }
}

/** The folder part of a Vault path: "" for the root. */
export function parentFolder(path: string): string {
  const slash = path.lastIndexOf("/");
  return slash < 0 ? "" : path.slice(0, slash);
}

export function lastSegment(path: string): string {
  const trimmed = path.replace(/[\\/]+$/, "");
  const cut = Math.max(trimmed.lastIndexOf("/"), trimmed.lastIndexOf("\\"));
  return cut < 0 ? trimmed : trimmed.slice(cut + 1);
}

export function joinPath(folder: string, name: string): string {
  return folder === "" ? name : `${folder}/${name}`;
}

/** A tab title for a document or board: its file name without the extension the Studio adds. */
export function titleForPath(path: string): string {
  const name = lastSegment(path);
  return name.replace(/\.(md|canvas)$/i, "") || name;
}
