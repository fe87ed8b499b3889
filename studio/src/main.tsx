// The composition root: the stores are created here in the fixed order of the Studio's
// providers, wired to the desktop program's channel and window, and handed to the interface.

import { createRoot } from "react-dom/client";
import { App } from "./shell/app";
import { AppearanceStore, mediaQuerySource } from "./shell/appearance-store";
import { createImmediateConsent } from "./shell/consent";
import { rootElementMessage } from "./shell/messages";
import { signedOut, UpdateService, type CommandCall } from "./shell/native-services";
import { pageStorage, Preferences } from "./shell/preferences";
import { followActiveLocator, ShellStore } from "./shell/shell-store";
import { StudioFold } from "./shell/studio-fold";
import { WispHandover, type EditingSessions, type StudioServices } from "./shell/studio-services";
import { safeWindow } from "./shell/window-controls";
import { listenForExitRequests } from "./shell/window-exit";
import { VaultAdapter } from "./vault/adapter";
import { desktopTransport, desktopWindowControls } from "./vault/bridge";
import { VaultStore } from "./vault/vault-store";
import "./shell/styles/themes.css";
import "./shell/styles/studio.css";

function setInert(element: HTMLElement | null, inert: boolean): void {
  if (element !== null) element.inert = inert;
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
  const vault = new VaultStore({ adapter, preferences });
  const call: CommandCall = (command, args = {}) => adapter.call(command, args);
  const editing: EditingSessions = {
    consent: createImmediateConsent(),
    flushAll: async () => true,
  };
  const updates = new UpdateService(call, () => editing.flushAll());
  const shell = new ShellStore({
    preferences,
    consent: editing.consent,
    setDocumentsInert: (inert) => setInert(document.getElementById("main-layout"), inert),
  });
  const handover = new WispHandover();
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
  };
  createRoot(container).render(<App services={services} />);
}

const container = document.getElementById("root");
if (container === null) {
  document.body.textContent = rootElementMessage;
  throw new Error(rootElementMessage);
}
start(container);
