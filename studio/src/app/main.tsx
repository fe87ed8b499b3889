// The composition root: the stores are created here in the fixed order of the Studio's
// providers, wired to the desktop program's channel and window, and handed to the interface.

import { createRoot } from "react-dom/client";
import { ConsentCoordinatorStore } from "../editing/consent-coordinator";
import { createEditingServices } from "../editing/editing-services";
import { runRecoveryCheck } from "../editing/recovery-check";
import { App } from "./app";
import { AppearanceStore, mediaQuerySource } from "../shell/appearance-store";
import { rootElementMessage } from "../shell/messages";
import { signedOut, UpdateService, type CommandCall } from "../shell/native-services";
import { pageStorage, Preferences } from "../shell/preferences";
import { followActiveLocator, ShellStore } from "../shell/shell-store";
import { StudioFold } from "../shell/studio-fold";
import { createSyncServices } from "../sync/sync-services";
import { openVaultId } from "../sync/sync-store";
import { WispHandover, type StudioServices } from "../shell/studio-services";
import { safeWindow } from "../shell/window-controls";
import { listenForExitRequests } from "../shell/window-exit";
import { VaultAdapter } from "../vault/adapter";
import { desktopTransport, desktopWindowControls } from "../vault/bridge";
import { VaultChangeEvents } from "../vault/change-events";
import { VaultStore } from "../vault/vault-store";
import { clearHandoverOnVaultChange } from "../wisp/sources/handover-reset";
import { DeferredSources } from "../wisp/surfaces/deferred-sources";
import "../shell/styles/themes.css";
import "../shell/styles/studio.css";
import "../editing/editing.css";
import "../pages/pages.css";

function setInert(element: HTMLElement | null, inert: boolean): void {
  if (element !== null) element.inert = inert;
}

/** The page's clipboard, when it has one ("Copy current text" says so when it has not). */
function pageClipboard() {
  const clipboard = typeof navigator === "undefined" ? undefined : navigator.clipboard;
  return clipboard === undefined
    ? null
    : { writeText: (text: string) => clipboard.writeText(text) };
}

function start(container: HTMLElement): void {
  const preferences = new Preferences(pageStorage());
  const transport = desktopTransport();
  const controls = desktopWindowControls();

  const appearance = new AppearanceStore(
    preferences,
    mediaQuerySource(window),
    document.documentElement,
  );
  const adapter = new VaultAdapter(transport);
  const wispSources = new DeferredSources(adapter);
  const vault = new VaultStore({
    adapter,
    preferences,
    wispSources,
    recoveryCheck: (vaultId) => runRecoveryCheck(adapter, vaultId),
  });
  const call: CommandCall = (command, args = {}) => adapter.call(command, args);
  const consent = new ConsentCoordinatorStore(pageClipboard());
  const shell = new ShellStore({
    preferences,
    consent,
    setDocumentsInert: (inert) => setInert(document.getElementById("main-layout"), inert),
  });
  const editing = createEditingServices({
    adapter,
    changes: new VaultChangeEvents(transport),
    vault,
    shell,
    consent,
    windowEvents: window,
  });
  const updates = new UpdateService(call, () => editing.flushAll());
  const sync = createSyncServices({
    transport,
    vault,
    surface: editing.surface,
    trash: (path) => vault.trash(path),
  });
  const handover = new WispHandover();
  // A selection waiting for Wisp belongs to the Vault it was made in.
  clearHandoverOnVaultChange(
    {
      getSnapshot: () => openVaultId(vault.getSnapshot()),
      subscribe: (listener) => vault.subscribe(listener),
    },
    handover,
  );
  const fold = new StudioFold({
    controls,
    setStudioOpen: (open) => shell.setStudioOpen(open),
    closeSettings: () => shell.closeSettings(),
    sleep: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
  });

  shell.setUnfoldHandler(() => void fold.open());
  vault.setWorkspace(shell);
  followActiveLocator(shell, (locator, title) => vault.recordRecent(locator, title));
  listenForExitRequests((event, handler) => transport.listen(event, handler), {
    consent: () => editing.consent,
    confirmExit: () => call("editor_confirm_exit"),
    setInert: (inert) => setInert(document.body, inert),
  });
  // A window is never folded when it starts; a fold stored from the last run is undone.
  if (!shell.state.studioOpen) void fold.open();

  const services: StudioServices = {
    appearance,
    vault,
    account: signedOut,
    updates,
    shell,
    handover,
    editing,
    window: safeWindow(controls),
    fold,
    call,
    wispSources,
    sync,
  };
  createRoot(container).render(<App services={services} />);
  // Only benchmark builds embed the measurements; in any other build this branch is removed.
  if (import.meta.env.VITE_TAVO_MEASUREMENTS === "on") {
    void import("../measurements").then(({ offerMeasurements }) => offerMeasurements());
  }
}

const container = document.getElementById("root");
if (container === null) {
  document.body.textContent = rootElementMessage;
  throw new Error(rootElementMessage);
}
start(container);
