// Hands the commands what the Studio around the editor offers them: the Advanced Toolbar in the
// right panel and the Total Focus layout. Drawn once inside the Studio's providers.

import { useEffect } from "react";
import { useShell } from "../shell/providers";
import { windowCommandHost } from "./window-command-host";

export function CommandHostBinding() {
  const shell = useShell();
  useEffect(
    () =>
      windowCommandHost.provide({
        openAdvancedToolbar: () => {
          // The panel is hidden in Total Focus; showing a tool there means leaving it.
          shell.exitTotalFocus();
          shell.setRightPanelFeature("toolbar");
          shell.setRightPanelOpen(true);
        },
        focusLayout: {
          isTotalFocus: () => shell.state.focusMode === "total",
          toggle: () => shell.toggleTotalFocus(),
        },
      }),
    [shell],
  );
  return null;
}
