// The sync services and stores as the components reach them.

import { useShell, useServices } from "../shell/providers";
import type { ShellStore } from "../shell/shell-store";
import type { SyncServices } from "./sync-services";

export function useSyncServices(): SyncServices | null {
  return useServices().sync ?? null;
}

/** Shows the list of what needs the writer in the right panel. */
export function openSyncPanel(shell: ShellStore): void {
  // The panel is hidden in Total Focus; showing it there means leaving it.
  shell.exitTotalFocus();
  shell.setRightPanelFeature("sync");
  shell.setRightPanelOpen(true);
}

export function useOpenSyncPanel(): () => void {
  const shell = useShell();
  return () => openSyncPanel(shell);
}
