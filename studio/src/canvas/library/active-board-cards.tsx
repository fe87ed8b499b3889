// The Context tab while a board is the active tab: its card list; otherwise what the tab shows
// for documents.

import type { ReactNode } from "react";
import { useEditing, useShell } from "../../shell/providers";
import { useStore } from "../../shell/use-store";
import { BoardSidePanel } from "./board-side-panel";

export function ActiveBoardCards({ fallback }: { fallback: ReactNode }) {
  const boards = useEditing().surface?.boards;
  useStore(useShell());
  const model = boards?.activeModel();
  if (model === undefined) return <>{fallback}</>;
  return <BoardSidePanel model={model} />;
}
