// What "Add a source" lists: the documents of the open Vault that Wisp may be given, and the
// attachable source behind each. A surface without a catalog offers no sources at all.

import type { ReadableStore } from "../../shell/observable";
import type { SourceOffer, WispSource } from "../sources/source";

export interface CatalogSnapshot {
  /** The open Vault, or null when none is open (nothing can be added then). */
  readonly vaultId: string | null;
  readonly offers: readonly SourceOffer[];
}

export interface SourceCatalog extends ReadableStore<CatalogSnapshot> {
  /** The source behind an offer, or null when it is no longer offered. */
  source(sourceId: string): WispSource | null;
}

/** The offers not attached yet, in the catalog's order. */
export function offersLeft(
  offers: readonly SourceOffer[],
  attached: (sourceId: string) => boolean,
): readonly SourceOffer[] {
  return offers.filter((offer) => !attached(offer.sourceId));
}
