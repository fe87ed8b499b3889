// What the open Vault holds as the Studio reads it: the scan (kept only while it is still for the
// open Vault and no rename, move or trash happened since it started), the export of a copy, the
// recent documents and the bytes of a file for a preview.

import { decodeBase64, type ExportMode, type ScanResult } from "./wire";
import { exportNotice } from "./export-notice";
import { recordRecent, sectionNames, writeRecency, type Recency } from "./known-vaults";
import { formatLocator, tryParseLocator } from "./locator";
import { exportPickerFailure, exportTexts, scanTexts } from "./messages";
import { beginOperation, type VaultContext } from "./vault-context";
import { maxPreviewBytes, type PreviewBytes } from "./preview-bytes";

export class VaultContents {
  /** Raised by every rename, move and trash: a scan that started before is out of date. */
  private generation = 0;
  private scanNumber = 0;

  constructor(private readonly context: VaultContext) {}

  /** An entry changed its place or went away: a scan already running no longer counts. */
  invalidateScans(): void {
    this.generation += 1;
  }

  async scan(): Promise<void> {
    const { context } = this;
    const descriptor = context.openDescriptor();
    if (descriptor === null) return;
    const generation = this.generation;
    const number = ++this.scanNumber;
    const before = context.snapshot().contents;
    const previous =
      before.status === "ready"
        ? before.scan
        : before.status === "loading"
          ? before.previous
          : null;
    context.patch({
      contents: previous == null ? { status: "loading" } : { status: "loading", previous },
    });
    const current = () =>
      context.isOpen(descriptor.vaultId) &&
      generation === this.generation &&
      number === this.scanNumber;
    let scan: ScanResult;
    try {
      scan = await context.adapter.scan(descriptor.vaultId);
    } catch {
      if (current()) context.patch({ contents: { status: "failed", message: scanTexts.failed } });
      return;
    }
    if (!current()) return;
    context.patch({ contents: { status: "ready", scan } });
    // A scan cut short still offers the documents it reached; only a complete one drops any.
    context.wispSources?.existingMarkdown(
      descriptor.vaultId,
      scan.entries
        .filter((e) => e.kind === "markdown")
        .map((e) => formatLocator(descriptor.vaultId, e.path)),
      !scan.truncated,
    );
  }

  async exportVault(mode: ExportMode): Promise<void> {
    const { context } = this;
    const descriptor = beginOperation(context);
    if (descriptor === null) return;
    let destination: string | null;
    try {
      destination = await context.adapter.pickDirectory();
    } catch {
      if (context.isOpen(descriptor.vaultId))
        context.patch({ exportState: { status: "failed", text: exportPickerFailure } });
      return;
    }
    if (destination === null || !context.isOpen(descriptor.vaultId)) return;
    context.patch({ exportState: { status: "copying", text: exportTexts.copying } });
    try {
      const result = await context.adapter.exportVault(descriptor.vaultId, destination, mode);
      if (context.isOpen(descriptor.vaultId))
        context.patch({ exportState: { status: "done", text: exportNotice(result) } });
    } catch {
      if (context.isOpen(descriptor.vaultId))
        context.patch({ exportState: { status: "failed", text: exportTexts.failed } });
    }
  }

  saveRecency(recency: Recency): void {
    this.context.preferences.writeSection(sectionNames.recency, writeRecency(recency));
    this.context.patch({ recency });
  }

  /** A tab showing `locator` became active: it heads the open Vault's recent documents. */
  recordRecent(locator: string, title: string): void {
    const { context } = this;
    const parsed = tryParseLocator(locator);
    if (parsed === null || !context.isOpen(parsed.vaultId)) return;
    this.saveRecency(
      recordRecent(context.snapshot().recency, parsed.vaultId, parsed.path, title, context.now()),
    );
  }

  /**
   * The file's bytes for a preview, "too-large" for a file over the preview limit (never read),
   * or null when there is nothing to show.
   */
  async readBytes(path: string): Promise<PreviewBytes> {
    const descriptor = this.context.openDescriptor();
    if (descriptor === null) return null;
    const base64 = await this.context.adapter.readEntryBytes(
      descriptor.vaultId,
      path,
      maxPreviewBytes,
    );
    return base64 === null || base64 === "too-large" ? base64 : decodeBase64(base64);
  }
}
