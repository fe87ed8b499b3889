// React's view of a domain store.

import { useSyncExternalStore } from "react";
import type { ReadableStore } from "./observable";

export function useStore<T>(store: ReadableStore<T>): T {
  return useSyncExternalStore(store.subscribe, store.getSnapshot, store.getSnapshot);
}
