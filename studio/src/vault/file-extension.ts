// A file's extension as the Studio classifies files by it: the text after the last dot of the
// last path segment, in lower case. A name that only starts with a dot (".env") has none.

/** The extension of the file a Vault path or file name names, lower case, or "". */
export function fileExtension(path: string): string {
  const name = path.slice(path.lastIndexOf("/") + 1);
  const dot = name.lastIndexOf(".");
  return dot <= 0 ? "" : name.slice(dot + 1).toLowerCase();
}

/** The extension of the file a link target names; its query and fragment are not part of it. */
export function linkTargetExtension(target: string): string {
  return fileExtension(target.replace(/[?#].*$/, ""));
}

/**
 * What a table keyed by extension holds for `extension`. Only the table's own entries count, so
 * a file named "x.constructor" is not classified by what every object inherits.
 */
export function lookUpExtension<T>(
  table: Readonly<Record<string, T>>,
  extension: string,
): T | undefined {
  return Object.hasOwn(table, extension) ? table[extension] : undefined;
}
