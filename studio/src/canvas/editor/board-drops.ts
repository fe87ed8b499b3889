// What lands on the board from elsewhere. A note dragged from the toolbar and a Vault item from
// the library become cards where they are dropped; a dropped or pasted address becomes a link
// card; files from outside the Vault are refused with a word why.

import type { XYPosition } from "@xyflow/react";
import { editorTexts } from "../messages";
import { droppedAddress } from "../model/addresses";
import type { CardMakers } from "./board-cards";
import { noteDragType, vaultItemDragType, vaultItemPath } from "./drop-data";
import { isTypingTarget } from "./keys";

interface ScreenToBoard {
  screenToFlowPosition(position: XYPosition): XYPosition;
}

export function dropHandlers(
  flow: ScreenToBoard,
  { newNote, addFile, addLink }: CardMakers,
  setMessage: (message: string | null) => void,
) {
  const dropPoint = (event: React.DragEvent) =>
    flow.screenToFlowPosition({ x: event.clientX, y: event.clientY });

  const onDrop = (event: React.DragEvent) => {
    const data = event.dataTransfer;
    const types = [...data.types];
    event.preventDefault();
    if (types.includes(noteDragType)) {
      newNote(dropPoint(event), false);
      return;
    }
    if (types.includes(vaultItemDragType)) {
      const path = vaultItemPath(data.getData(vaultItemDragType));
      if (path === null) setMessage(editorTexts.badVaultItem);
      else addFile(path, dropPoint(event));
      return;
    }
    if (types.includes("Files")) {
      setMessage(editorTexts.dropOutsideFile);
      return;
    }
    const address = droppedAddress(data.getData("text/uri-list"), data.getData("text/plain"));
    if (address !== "") addLink(address, dropPoint(event));
  };

  const onPaste = (event: React.ClipboardEvent) => {
    if (isTypingTarget(event.target)) return;
    const data = event.clipboardData;
    if (data.files.length > 0 || [...data.types].includes("Files")) {
      event.preventDefault();
      setMessage(editorTexts.pasteOutsideImage);
      return;
    }
    const text = data.getData("text/plain");
    if (text.trim() === "") return;
    event.preventDefault();
    addLink(text, null);
  };

  return { onDrop, onPaste };
}
