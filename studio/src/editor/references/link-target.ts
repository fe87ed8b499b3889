// What kind of place a link or image target points to. The surface flags targets it will not
// open and the insertion dialog refuses them; both ask this one module, so the two never disagree.

import { linkTargetTexts } from "./messages";

export type LinkTarget =
  | { readonly kind: "empty"; readonly reason: string }
  | { readonly kind: "absolute"; readonly reason: string }
  | { readonly kind: "external"; readonly scheme: string }
  | { readonly kind: "rejected"; readonly reason: string }
  | { readonly kind: "relative" };

/** Schemes the Studio opens in the default browser or mail program. */
const externalSchemes = new Set(["http", "https", "mailto"]);
/** Schemes that run code, embed content or reach the local disk behind the Vault's back. */
const refusedSchemes = new Set(["javascript", "data", "file", "vbscript", "blob"]);

// A browser trims leading and trailing C0 controls and spaces from a URL and drops every tab and
// line break inside it, so " java\tscript:" still runs as javascript:. The target is read the
// same way before its scheme is looked at.
const edgeControls = /^[\u0000-\u0020]+|[\u0000-\u0020]+$/g;
const innerBreaks = /[\t\n\r]/g;
const schemePattern = /^([A-Za-z][A-Za-z0-9+.-]*):/;
const drivePath = /^[A-Za-z]:[\\/]/;

/** The target as a browser would read it: outer controls trimmed, tabs and line breaks gone. */
function browserForm(target: string): string {
  return target.replace(edgeControls, "").replace(innerBreaks, "");
}

export function classifyLinkTarget(target: string): LinkTarget {
  const form = browserForm(target);
  if (form === "") return { kind: "empty", reason: linkTargetTexts.empty };
  // A browser treats "\" like "/" in a web address, so "/\host" and "\/host" leave the Vault just
  // as "//host" does. Two backslashes name a network share, which is a path on this machine.
  if (/^[\\/]{2}/.test(form) && !form.startsWith("\\\\")) {
    return { kind: "rejected", reason: linkTargetTexts.protocolRelative };
  }
  if (drivePath.test(form) || form.startsWith("\\\\") || form.startsWith("/")) {
    return { kind: "absolute", reason: linkTargetTexts.absolute };
  }
  const scheme = schemePattern.exec(form)?.[1]?.toLowerCase();
  if (scheme === undefined) return { kind: "relative" };
  if (externalSchemes.has(scheme)) return { kind: "external", scheme };
  if (refusedSchemes.has(scheme)) {
    return { kind: "rejected", reason: linkTargetTexts.notOpened(scheme) };
  }
  return { kind: "rejected", reason: linkTargetTexts.unsupported(scheme) };
}
