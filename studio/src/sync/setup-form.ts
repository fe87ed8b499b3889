// The Sync section of Settings as state: the fields the writer fills in, what the server said
// to "Test connection", the folder browser (one level at a time), and starting, stopping and
// forgetting. Nothing reaches the server before the writer asks: starting tests the connection
// first, and a refused connection leaves the stored settings exactly as they were.

import { Observable } from "../shell/observable";
import { folderBrowserTexts, syncSettingsTexts } from "./messages";
import type { ServerLogin, SyncClient } from "./sync-client";
import type { SyncStore } from "./sync-store";
import { readFailure, type ConnectionTest, type SyncSetup } from "./sync-wire";

export const intervalChoices: readonly number[] = [5, 15, 30, 60, 240];

export interface SetupFields {
  readonly serverAddress: string;
  readonly userName: string;
  /** Empty keeps the password already kept for the Vault. */
  readonly password: string;
  readonly remoteFolder: string;
  readonly deviceName: string;
  readonly intervalMinutes: number;
}

export type FormAction = "test" | "start" | "save" | "stop" | "forget" | "create-folder";

export interface FolderBrowser {
  readonly folder: string;
  readonly folders: readonly string[];
  readonly loading: boolean;
  readonly error: string | null;
}

export interface FormNote {
  readonly text: string;
  readonly tone: "error" | "info";
}

export interface SetupFormState {
  readonly vaultId: string | null;
  readonly phase: "idle" | "loading" | "ready" | "failed";
  readonly setup: SyncSetup | null;
  readonly fields: SetupFields;
  readonly busy: FormAction | null;
  readonly test: ConnectionTest | null;
  readonly note: FormNote | null;
  /** Set when no keyring answered: the action waits for "Keep it for this run only". */
  readonly keyringOffer: "start" | "save" | null;
  readonly browser: FolderBrowser | null;
}

const emptyFields: SetupFields = {
  serverAddress: "",
  userName: "",
  password: "",
  remoteFolder: "",
  deviceName: "",
  intervalMinutes: 15,
};

const initial: SetupFormState = {
  vaultId: null,
  phase: "idle",
  setup: null,
  fields: emptyFields,
  busy: null,
  test: null,
  note: null,
  keyringOffer: null,
  browser: null,
};

function fieldsFrom(setup: SyncSetup): SetupFields {
  return {
    serverAddress: setup.serverAddress,
    userName: setup.userName,
    password: "",
    remoteFolder: setup.remoteFolder,
    deviceName: setup.deviceName || setup.defaultDeviceName,
    intervalMinutes: setup.intervalMinutes,
  };
}

/** A folder path on the server: "/" and "/a/b", never a trailing or doubled slash. */
export function normaliseFolder(path: string): string {
  const parts = path.split("/").filter((part) => part.length > 0);
  return `/${parts.join("/")}`;
}

export function childFolder(folder: string, name: string): string {
  return normaliseFolder(`${folder}/${name}`);
}

export function parentFolder(folder: string): string {
  const parts = normaliseFolder(folder)
    .split("/")
    .filter((part) => part.length > 0);
  return normaliseFolder(parts.slice(0, -1).join("/"));
}

export function isFolderName(name: string): boolean {
  const trimmed = name.trim();
  return trimmed.length > 0 && !trimmed.includes("/") && trimmed !== "." && trimmed !== "..";
}

/** The first thing the writer still has to fill in, or null when the fields are complete. */
export function missingField(fields: SetupFields, passwordKept: boolean): string | null {
  if (fields.serverAddress.trim() === "") return syncSettingsTexts.missingAddress;
  if (fields.userName.trim() === "") return syncSettingsTexts.missingUser;
  if (fields.password === "" && !passwordKept) return syncSettingsTexts.missingPassword;
  if (fields.remoteFolder.trim() === "") return syncSettingsTexts.missingFolder;
  if (fields.deviceName.trim() === "") return syncSettingsTexts.missingDevice;
  return null;
}

export class SyncSetupForm extends Observable<SetupFormState> {
  private loadSequence = 0;
  private browseSequence = 0;

  constructor(
    private readonly client: SyncClient,
    private readonly store: SyncStore,
  ) {
    super(initial);
  }

  private patch(change: Partial<SetupFormState>): void {
    this.set({ ...this.getSnapshot(), ...change });
  }

  private isCurrent(vaultId: string): boolean {
    return this.getSnapshot().vaultId === vaultId;
  }

  /** Reads the stored settings of `vaultId` into the fields (null: no Vault is open). */
  async load(vaultId: string | null): Promise<void> {
    const sequence = ++this.loadSequence;
    this.browseSequence += 1;
    this.set({ ...initial, vaultId, phase: vaultId === null ? "idle" : "loading" });
    if (vaultId === null) return;
    try {
      const setup = await this.client.readSettings(vaultId);
      if (sequence !== this.loadSequence) return;
      this.patch({ phase: "ready", setup, fields: fieldsFrom(setup) });
    } catch (reason) {
      if (sequence !== this.loadSequence) return;
      this.patch({ phase: "failed", note: { text: readFailure(reason).message, tone: "error" } });
    }
  }

  setField<K extends keyof SetupFields>(key: K, value: SetupFields[K]): void {
    const state = this.getSnapshot();
    // A changed address or login makes the last test's answer stale.
    const test = key === "intervalMinutes" || key === "deviceName" ? state.test : null;
    this.patch({ fields: { ...state.fields, [key]: value }, test, keyringOffer: null });
  }

  private login(): ServerLogin {
    const { fields } = this.getSnapshot();
    return {
      serverAddress: fields.serverAddress.trim(),
      userName: fields.userName.trim(),
      password: fields.password === "" ? null : fields.password,
    };
  }

  private passwordKept(): boolean {
    return (this.getSnapshot().setup?.passwordKept ?? "none") !== "none";
  }

  /** Runs `work` as action `action` for the Vault open now; its failure becomes the note. */
  private async run(action: FormAction, work: (vaultId: string) => Promise<void>): Promise<void> {
    const { vaultId, busy } = this.getSnapshot();
    if (vaultId === null || busy !== null) return;
    this.patch({ busy: action, note: null });
    try {
      await work(vaultId);
    } catch (reason) {
      if (this.isCurrent(vaultId))
        this.patch({ note: { text: readFailure(reason).message, tone: "error" } });
    } finally {
      if (this.isCurrent(vaultId)) this.patch({ busy: null });
    }
  }

  private refuseIncomplete(needsFolder: boolean): boolean {
    const fields = this.getSnapshot().fields;
    const checked = needsFolder ? fields : { ...fields, remoteFolder: "/" };
    const missing = missingField(checked, this.passwordKept());
    if (missing === null) return false;
    this.patch({ note: { text: missing, tone: "error" } });
    return true;
  }

  private async testNow(vaultId: string): Promise<ConnectionTest> {
    const remoteFolder = normaliseFolder(this.getSnapshot().fields.remoteFolder);
    const test = await this.client.testConnection(vaultId, { ...this.login(), remoteFolder });
    if (this.isCurrent(vaultId)) this.patch({ test });
    return test;
  }

  test(): Promise<void> {
    if (this.refuseIncomplete(true)) return Promise.resolve();
    return this.run("test", async (vaultId) => void (await this.testNow(vaultId)));
  }

  /** "Create this folder", offered when the test found the folder missing. */
  createTestedFolder(): Promise<void> {
    return this.run("create-folder", async (vaultId) => {
      const folder = normaliseFolder(this.getSnapshot().fields.remoteFolder);
      await this.client.createRemoteFolder(vaultId, this.login(), folder);
      if (this.isCurrent(vaultId)) await this.testNow(vaultId);
    });
  }

  /**
   * Stores the fields. False when nothing was stored: the keyring did not answer (the writer is
   * offered to keep the password for this run only) or the engine refused them.
   */
  private async write(
    vaultId: string,
    keepPassword: "keyring" | "session",
    then: "start" | "save",
  ): Promise<boolean> {
    const { fields } = this.getSnapshot();
    try {
      const setup = await this.client.writeSettings(vaultId, {
        ...this.login(),
        remoteFolder: normaliseFolder(fields.remoteFolder),
        deviceName: fields.deviceName.trim(),
        intervalMinutes: fields.intervalMinutes,
        keepPassword,
      });
      if (!this.isCurrent(vaultId)) return false;
      this.patch({ setup, fields: { ...fields, password: "" }, keyringOffer: null });
      return true;
    } catch (reason) {
      const failure = readFailure(reason);
      if (!this.isCurrent(vaultId)) return false;
      this.patch({
        note: { text: failure.message, tone: "error" },
        keyringOffer: failure.code === "keyring_unavailable" ? then : null,
      });
      return false;
    }
  }

  private async startOrSave(
    vaultId: string,
    action: "start" | "save",
    keepPassword: "keyring" | "session",
  ): Promise<void> {
    // The server is asked before anything is stored, so a refused login changes nothing.
    const test = await this.testNow(vaultId);
    if (!this.isCurrent(vaultId)) return;
    if (!test.ok) {
      this.patch({ note: { text: test.message, tone: "error" } });
      return;
    }
    if (!(await this.write(vaultId, keepPassword, action))) return;
    if (action === "save") {
      this.patch({ note: { text: syncSettingsTexts.saved, tone: "info" } });
      return;
    }
    if (await this.store.startSyncing()) await this.reread(vaultId);
    else if (this.isCurrent(vaultId)) {
      const text = this.store.getSnapshot().message ?? syncSettingsTexts.failed;
      this.patch({ note: { text, tone: "error" } });
    }
  }

  start(): Promise<void> {
    if (this.refuseIncomplete(true)) return Promise.resolve();
    return this.run("start", (vaultId) => this.startOrSave(vaultId, "start", "keyring"));
  }

  save(): Promise<void> {
    if (this.refuseIncomplete(true)) return Promise.resolve();
    return this.run("save", (vaultId) => this.startOrSave(vaultId, "save", "keyring"));
  }

  /** "Keep it for this run only": the waiting action goes on with the password in memory. */
  keepForSession(): Promise<void> {
    const pending = this.getSnapshot().keyringOffer;
    if (pending === null) return Promise.resolve();
    return this.run(pending, (vaultId) => this.startOrSave(vaultId, pending, "session"));
  }

  private async reread(vaultId: string): Promise<void> {
    const setup = await this.client.readSettings(vaultId);
    if (!this.isCurrent(vaultId)) return;
    const fields = this.getSnapshot().fields;
    this.patch({ setup, fields: setup.configured ? fields : fieldsFrom(setup) });
  }

  stop(): Promise<void> {
    return this.run("stop", async (vaultId) => {
      if (!(await this.store.stopSyncing())) throw this.storeFailure();
      await this.reread(vaultId);
      if (this.isCurrent(vaultId))
        this.patch({ note: { text: syncSettingsTexts.stopped, tone: "info" } });
    });
  }

  forget(): Promise<void> {
    return this.run("forget", async (vaultId) => {
      if (!(await this.store.forgetServer())) throw this.storeFailure();
      await this.reread(vaultId);
      if (this.isCurrent(vaultId))
        this.patch({ test: null, note: { text: syncSettingsTexts.forgotten, tone: "info" } });
    });
  }

  private storeFailure(): Error {
    return new Error(this.store.getSnapshot().message ?? syncSettingsTexts.failed);
  }

  // --- The folder browser ----------------------------------------------------------------------

  /** Opens the browser at the folder in the field (or at the server's top). */
  openBrowser(): Promise<void> {
    if (this.refuseIncomplete(false)) return Promise.resolve();
    const field = this.getSnapshot().fields.remoteFolder.trim();
    return this.browseTo(field === "" ? "/" : field);
  }

  async browseTo(folder: string): Promise<void> {
    const vaultId = this.getSnapshot().vaultId;
    if (vaultId === null) return;
    const sequence = ++this.browseSequence;
    const target = normaliseFolder(folder);
    const shown = this.getSnapshot().browser;
    this.patch({
      note: null,
      browser: { folder: target, folders: shown?.folders ?? [], loading: true, error: null },
    });
    try {
      const listing = await this.client.remoteFolders(vaultId, this.login(), target);
      if (sequence !== this.browseSequence || !this.isCurrent(vaultId)) return;
      this.patch({
        browser: {
          folder: normaliseFolder(listing.folder),
          folders: listing.folders,
          loading: false,
          error: null,
        },
      });
    } catch (reason) {
      if (sequence !== this.browseSequence || !this.isCurrent(vaultId)) return;
      this.patch({
        browser: {
          folder: target,
          folders: [],
          loading: false,
          error: readFailure(reason).message,
        },
      });
    }
  }

  up(): Promise<void> {
    const browser = this.getSnapshot().browser;
    return browser === null ? Promise.resolve() : this.browseTo(parentFolder(browser.folder));
  }

  /** "New folder": made inside the folder shown, which is then listed again. */
  async newFolder(name: string): Promise<boolean> {
    const browser = this.getSnapshot().browser;
    const vaultId = this.getSnapshot().vaultId;
    if (browser === null || vaultId === null) return false;
    if (!isFolderName(name)) {
      this.patch({ browser: { ...browser, error: folderBrowserTexts.badName } });
      return false;
    }
    try {
      await this.client.createRemoteFolder(
        vaultId,
        this.login(),
        childFolder(browser.folder, name.trim()),
      );
    } catch (reason) {
      const current = this.getSnapshot().browser;
      if (this.isCurrent(vaultId) && current !== null)
        this.patch({ browser: { ...current, error: readFailure(reason).message } });
      return false;
    }
    await this.browseTo(browser.folder);
    return true;
  }

  chooseShownFolder(): void {
    const browser = this.getSnapshot().browser;
    if (browser === null) return;
    this.browseSequence += 1;
    this.patch({
      browser: null,
      test: null,
      fields: { ...this.getSnapshot().fields, remoteFolder: browser.folder },
    });
  }

  closeBrowser(): void {
    this.browseSequence += 1;
    if (this.getSnapshot().browser !== null) this.patch({ browser: null });
  }
}
