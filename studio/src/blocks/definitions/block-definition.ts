// What the surface knows about a structured block kind: its name, its schema, the sentence that
// says how it reads outside TAVO, what it may do, how large it may be, and the operations that
// find, read, write, flatten and check it. One definition per kind, so every kind is handled
// the same way.

import type { BlockKind } from "../../editor/surface/block-kinds";
import { scanText } from "../../editor/scan/block-scan";

export type DiagnosticSeverity = "error" | "warning" | "info";

export interface BlockDiagnostic {
  readonly severity: DiagnosticSeverity;
  readonly message: string;
}

export interface BlockCapabilities {
  /** How the block runs: not at all, or deterministically in a sandbox. */
  readonly run: false | "deterministic";
  readonly network: boolean;
  readonly vault: boolean;
  readonly activeContent: boolean;
}

export interface BlockLimits {
  readonly maxSourceBytes: number;
  readonly maxDepth: number;
}

export type BlockParse<T> =
  { readonly ok: true; readonly value: T } | { readonly ok: false; readonly error: string };

/** A block's range in a text. */
export interface BlockRange {
  readonly from: number;
  readonly to: number;
}

export interface BlockDefinition<T> {
  readonly kind: BlockKind;
  readonly label: string;
  readonly schemaId: string;
  readonly schemaVersion: 1;
  /** How the block reads where TAVO is not there to draw it. */
  readonly fallback: string;
  readonly capabilities: BlockCapabilities;
  readonly limits: BlockLimits;
  /** The block of this kind holding `position` in `text`, or null. */
  locate(text: string, position: number): BlockRange | null;
  parse(source: string): BlockParse<T>;
  serialise(value: T): string;
  toPlainText(value: T): string;
  validate(value: T): readonly BlockDiagnostic[];
}

/** No network, Vault or active content: the capabilities every structured block has. */
export const inertCapabilities: BlockCapabilities = {
  run: false,
  network: false,
  vault: false,
  activeContent: false,
};

/** Finds the recognised block of `kind` that holds `position`, the way the surface scans. */
export function locateBlock(kind: BlockKind, text: string, position: number): BlockRange | null {
  const found = scanText(text).find(
    (block) => block.kind === kind && block.from <= position && position <= block.to,
  );
  return found === undefined ? null : { from: found.from, to: found.to };
}

/** Whether `source` is small enough for the definition to read it. */
export function withinSourceLimit(definition: BlockDefinition<unknown>, source: string): boolean {
  // UTF-8 is at most three bytes per UTF-16 unit; only measure exactly near the limit.
  const limit = definition.limits.maxSourceBytes;
  if (source.length * 3 <= limit) return true;
  return new TextEncoder().encode(source).length <= limit;
}
