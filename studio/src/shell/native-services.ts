// The shell's small native services: platform information for Settings, links opened in the
// default browser, and the update commands. Each reads its answer field by field and turns a
// failure into the words the writer sees.

import { isRecord, readNonEmptyString, readOneOf, readString } from "./fields";
import { settingsTexts, updateTexts } from "./appearance-texts";
import { builtInVersion, externalLinkFailure } from "./messages";
import { Observable } from "./observable";

/** The one call the services need: a command answered once, rejecting on failure. */
export type CommandCall = (command: string, args?: Record<string, unknown>) => Promise<unknown>;

export interface PlatformLine {
  readonly text: string;
  readonly version: string;
}

export async function readPlatformLine(call: CommandCall): Promise<PlatformLine> {
  try {
    const value = await call("platform_info");
    if (!isRecord(value)) throw new Error("unreadable");
    const appName = readNonEmptyString(value["appName"]) ?? "TAVO";
    const version = readNonEmptyString(value["appVersion"]) ?? builtInVersion;
    const os = readString(value["os"]) ?? "";
    const arch = readString(value["arch"]) ?? "";
    return { text: settingsTexts.platformLine(appName, version, os, arch), version };
  } catch {
    return { text: settingsTexts.platformFallback, version: builtInVersion };
  }
}

/** Only web addresses without credentials leave the Studio for the browser. */
export function isOpenableLink(url: string): boolean {
  try {
    const parsed = new URL(url);
    return (
      (parsed.protocol === "http:" || parsed.protocol === "https:") &&
      parsed.username === "" &&
      parsed.password === ""
    );
  } catch {
    return false;
  }
}

/** Opens a link in the default browser; the failure text, or null when it opened. */
export async function openExternalLink(call: CommandCall, url: string): Promise<string | null> {
  if (!isOpenableLink(url)) return externalLinkFailure;
  try {
    await call("browser_open_external", { url });
    return null;
  } catch {
    return externalLinkFailure;
  }
}

// --- Updates -----------------------------------------------------------------------------------

export type UpdateStatus =
  | { readonly state: "upToDate"; readonly currentVersion: string }
  | {
      readonly state: "available";
      readonly currentVersion: string;
      readonly version: string;
      readonly notes: string | null;
    }
  | {
      readonly state: "unavailable";
      readonly currentVersion: string;
      readonly problem: "unreachable" | "unverified" | "notInstalled" | "notOffered";
      readonly message: string;
    };

const problems = ["unreachable", "unverified", "notInstalled", "notOffered"] as const;

export function unreachableStatus(): UpdateStatus {
  return {
    state: "unavailable",
    currentVersion: builtInVersion,
    problem: "unreachable",
    message: updateTexts.unreachable,
  };
}

export function readUpdateStatus(value: unknown): UpdateStatus {
  if (!isRecord(value)) return unreachableStatus();
  const currentVersion = readNonEmptyString(value["currentVersion"]) ?? builtInVersion;
  switch (value["state"]) {
    case "upToDate":
      return { state: "upToDate", currentVersion };
    case "available": {
      const version = readNonEmptyString(value["version"]);
      if (version === undefined) return unreachableStatus();
      return {
        state: "available",
        currentVersion,
        version,
        notes: readString(value["notes"]) ?? null,
      };
    }
    case "unavailable":
      return {
        state: "unavailable",
        currentVersion,
        problem: readOneOf(value["problem"], problems) ?? "unreachable",
        message: readString(value["message"]) ?? updateTexts.unreachable,
      };
    default:
      return unreachableStatus();
  }
}

/** The sentence the updates row shows for a status, or null when the row needs none. */
export function updateStatusText(status: UpdateStatus): string | null {
  if (status.state === "upToDate") return updateTexts.upToDate;
  if (status.state === "available") return updateTexts.available(status.version);
  if (status.problem === "notOffered") return updateTexts.notOffered;
  if (status.problem === "unreachable") return updateTexts.unreachable;
  return status.message;
}

export interface UpdatesSnapshot {
  readonly status: UpdateStatus | null;
  readonly checking: boolean;
  readonly installing: boolean;
  readonly message: string | null;
}

export class UpdateService extends Observable<UpdatesSnapshot> {
  constructor(
    private readonly call: CommandCall,
    /** Saves every open document; true when nothing is left unsaved. */
    private readonly flushAll: () => Promise<boolean> = async () => true,
  ) {
    super({ status: null, checking: false, installing: false, message: null });
  }

  async check(): Promise<void> {
    if (this.getSnapshot().checking) return;
    this.set({ ...this.getSnapshot(), checking: true, message: null });
    let status: UpdateStatus;
    try {
      status = readUpdateStatus(await this.call("updates_check"));
    } catch {
      status = unreachableStatus();
    }
    this.set({ ...this.getSnapshot(), status, checking: false });
  }

  async install(): Promise<void> {
    if (this.getSnapshot().installing) return;
    this.set({ ...this.getSnapshot(), installing: true, message: null });
    let message: string | null = null;
    if (!(await this.flushAll().catch(() => false))) {
      message = updateTexts.unsaved;
    } else {
      try {
        await this.call("updates_install");
      } catch (reason) {
        message =
          typeof reason === "string" && reason.length > 0 ? reason : updateTexts.installFailed;
      }
    }
    this.set({ ...this.getSnapshot(), installing: false, message });
  }
}

// --- Account -----------------------------------------------------------------------------------

/** No account provider is configured in this build: the writer is always signed out. */
export interface AccountState {
  readonly status: "signed-out";
}

export const signedOut: AccountState = { status: "signed-out" };
