// The window's Wisp conversations, reached from a component through the Studio's services.

import { useServices } from "../../shell/providers";
import { wispWindowFor, type WispWindow } from "./wisp-window";

export function useWispWindow(): WispWindow {
  const services = useServices();
  return wispWindowFor({
    vault: services.vault,
    call: services.call,
    handover: services.handover,
    ...(services.wispSources !== undefined ? { sources: services.wispSources } : {}),
  });
}
