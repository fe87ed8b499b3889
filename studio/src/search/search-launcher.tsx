// The keys that open Vault search and Quick open from anywhere in the Studio. The dialogs
// themselves load on first use, so start-up carries only this listener.

import { lazy, Suspense, useEffect, useState } from "react";

const SearchPanel = lazy(() =>
  import("./search-panel").then((module) => ({ default: module.SearchPanel })),
);
const QuickOpen = lazy(() =>
  import("./quick-open").then((module) => ({ default: module.QuickOpen })),
);

type Shown = "search" | "quick-open" | null;

function isApple(): boolean {
  return typeof navigator !== "undefined" && /Mac|iPhone|iPad/.test(navigator.platform);
}

/** Which dialog a key press asks for: Mod-Shift-f searches, Mod-p opens by name. */
export function launchedBy(
  event: Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey" | "shiftKey" | "altKey">,
  apple: boolean = isApple(),
): Shown {
  const mod = apple ? event.metaKey && !event.ctrlKey : event.ctrlKey && !event.metaKey;
  if (!mod || event.altKey) return null;
  const key = event.key.toLowerCase();
  if (key === "f" && event.shiftKey) return "search";
  if (key === "p" && !event.shiftKey) return "quick-open";
  return null;
}

export function SearchLauncher() {
  const [shown, setShown] = useState<Shown>(null);
  useEffect(() => {
    // Captured before the editor sees it, so the writing surface never takes these keys.
    const onKey = (event: KeyboardEvent) => {
      const wanted = launchedBy(event);
      if (wanted === null) return;
      event.preventDefault();
      event.stopPropagation();
      setShown(wanted);
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, []);
  if (shown === null) return null;
  const close = () => setShown(null);
  return (
    <Suspense fallback={null}>
      {shown === "search" ? <SearchPanel onClose={close} /> : <QuickOpen onClose={close} />}
    </Suspense>
  );
}
