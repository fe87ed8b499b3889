// Publishes the writer's resolved caret preferences to the editors while a document is shown.

import { useEffect } from "react";
import { useAppearance } from "../../shell/providers";
import { useStore } from "../../shell/use-store";
import { caretSettings } from "./caret-settings";

export function usePublishedCaretSettings(): void {
  const { resolved, experience } = useStore(useAppearance());
  const blink = resolved.caretBlink;
  const typewriterScroll = experience.typewriterScroll;
  useEffect(() => {
    caretSettings.set({ blink, typewriterScroll });
  }, [blink, typewriterScroll]);
}
