// Keys that may never travel in a request or an answer event: anything that looks like an
// authority, a secret, a revision or a place in the file system. Keys are compared in lower case
// at every depth up to the limit, so a nested or differently-cased copy cannot slip through.

export const forbiddenKeys: ReadonlySet<string> = new Set([
  "permission",
  "permissions",
  "permissionepoch",
  "grant",
  "grants",
  "capability",
  "capabilities",
  "scope",
  "scopes",
  "entitlement",
  "entitlements",
  "plan",
  "plancode",
  "receipt",
  "receipts",
  "ownerreceipt",
  "revision",
  "revisions",
  "canonicalrevision",
  "digest",
  "expecteddigest",
  "token",
  "accesstoken",
  "credential",
  "credentials",
  "apikey",
  "secret",
  "vaultid",
  "vaultpath",
  "documentpath",
  "filepath",
  "path",
]);

/** How deep keys are inspected: the keys of the value itself are depth 1. */
export const forbiddenKeyDepth = 16;

/** The first forbidden key found, as written, or null. Arrays count as a level of nesting. */
export function findForbiddenKey(value: unknown, depth = 1): string | null {
  if (depth > forbiddenKeyDepth || typeof value !== "object" || value === null) return null;
  if (Array.isArray(value)) {
    for (const item of value) {
      const found = findForbiddenKey(item, depth + 1);
      if (found !== null) return found;
    }
    return null;
  }
  for (const [key, inner] of Object.entries(value)) {
    if (forbiddenKeys.has(key.toLowerCase())) return key;
    const found = findForbiddenKey(inner, depth + 1);
    if (found !== null) return found;
  }
  return null;
}
