// The one error type of every failed native command in the Studio, and the normalisation that
// turns whatever a command rejected with into it.

import { isRecord } from "../shell/fields";

export const vaultErrorCodes = [
  "permission_denied",
  "read_only_filesystem",
  "disk_full",
  "path_invalid",
  "path_escapes_vault",
  "not_found",
  "already_exists",
  "external_modification",
  "identity_collision",
  "vault_unavailable",
  "vault_locked",
  "replace_failed",
  "verification_failed",
  "recovery_required",
  "unsupported_filesystem",
  "unknown_io",
] as const;
export type VaultErrorCode = (typeof vaultErrorCodes)[number];

export function isVaultErrorCode(value: unknown): value is VaultErrorCode {
  return typeof value === "string" && (vaultErrorCodes as readonly string[]).includes(value);
}

export class VaultOperationError extends Error {
  readonly code: VaultErrorCode;
  readonly detail: string | undefined;
  readonly path: string | undefined;

  constructor(code: VaultErrorCode, detail?: string, path?: string) {
    super(detail === undefined ? code : `${code}: ${detail}`);
    this.name = "VaultOperationError";
    this.code = code;
    this.detail = detail;
    this.path = path;
  }
}

/**
 * Turns any rejection into a VaultOperationError: a well-formed error record is kept as it is, an
 * error object or a non-empty text becomes "unknown_io" with that text as detail, anything else
 * a bare "unknown_io".
 */
export function normaliseRejection(reason: unknown): VaultOperationError {
  if (reason instanceof VaultOperationError) return reason;
  if (isRecord(reason) && isVaultErrorCode(reason["code"])) {
    const detail = reason["detail"];
    const path = reason["path"];
    const textOrAbsent = (v: unknown) => v === undefined || typeof v === "string";
    if (textOrAbsent(detail) && textOrAbsent(path)) {
      return new VaultOperationError(
        reason["code"],
        detail as string | undefined,
        path as string | undefined,
      );
    }
  }
  if (reason instanceof Error || (isRecord(reason) && typeof reason["message"] === "string")) {
    const message = (reason as { message: string }).message;
    return message.length > 0
      ? new VaultOperationError("unknown_io", message)
      : new VaultOperationError("unknown_io");
  }
  if (typeof reason === "string" && reason.length > 0) {
    return new VaultOperationError("unknown_io", reason);
  }
  return new VaultOperationError("unknown_io");
}

/** What the writer reads for a failure: a native detail as it is, else the fall-back sentence. */
export function failureText(error: unknown, fallback: string): string {
  if (error instanceof VaultOperationError) return error.detail ?? fallback;
  if (error instanceof Error && error.message.length > 0) return error.message;
  return fallback;
}
