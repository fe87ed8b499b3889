// What Wisp may read on the writer's behalf: a source the writer attached, and the evidence read
// from it. Private documents and Private text never become evidence.

/** Why a source gave no evidence. */
export type SourceReason = "missing" | "ambiguous" | "private" | "unreadable";

export interface Evidence {
  readonly sourceId: string;
  readonly name: string;
  /** The content hash of the document the text was read from (or an excerpt's own revision). */
  readonly revision: string;
  readonly text: string;
  /** True only while neither the document nor its text has become Private. */
  permitted(): boolean;
}

export type SourceRead =
  { readonly status: "evidence"; readonly evidence: Evidence } | { readonly status: SourceReason };

/** A source as the "Add a source" list offers it. */
export interface SourceOffer {
  readonly sourceId: string;
  readonly name: string;
}

/** A source attached to a question. */
export interface WispSource extends SourceOffer {
  /** The Vault the source belongs to, so a question stops when another Vault opens. */
  readonly vaultId: string | null;
  /** Confirms the source once; later calls answer the same. */
  attest(): Promise<boolean>;
  read(): Promise<SourceRead>;
}
