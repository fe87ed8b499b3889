// What may be dropped on a board: the "New note" button, Vault items from the Studio's lists
// (a JSON object carrying `path`), and from outside, addresses (files are refused).

import { isCardPath } from "../model/cards";

export const noteDragType = "application/x-tavo-canvas-note";
export const vaultItemDragType = "application/x-tavo-vault-item";

/** The path a dropped Vault item carries, or null when its payload is not one. */
export function vaultItemPath(payload: string): string | null {
  try {
    const value: unknown = JSON.parse(payload);
    if (typeof value !== "object" || value === null || Array.isArray(value)) return null;
    const path = (value as Record<string, unknown>)["path"];
    return typeof path === "string" && isCardPath(path) ? path : null;
  } catch {
    return null;
  }
}
