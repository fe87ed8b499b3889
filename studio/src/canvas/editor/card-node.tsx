// One card on the board: its frame, title and contents by type, the four connection handles and
// the resize control. Double-clicking a note edits it; a document card opens its document; PDF
// and link cards can be entered to interact with their contents.

import { memo } from "react";
import { Handle, NodeResizer, Position, type NodeProps } from "@xyflow/react";
import { cardTexts, editorTexts } from "../messages";
import { cardFamily, cardTitle, minimumSizes } from "../model/cards";
import { drawnColor } from "../model/colors";
import type { CanvasNode, Side } from "../model/types";
import { useBoardActions } from "./board-context";
import type { CardFlowNode } from "./flow-mapping";
import { FilePreview } from "./file-preview";
import { NoteBody } from "./note-body";
import { WebCard } from "./web-card";

const handles: readonly { side: Side; position: Position }[] = [
  { side: "top", position: Position.Top },
  { side: "right", position: Position.Right },
  { side: "bottom", position: Position.Bottom },
  { side: "left", position: Position.Left },
];

function interactive(card: CanvasNode): boolean {
  if (card.type === "link") return true;
  return card.type === "file" && cardFamily(card.file ?? "") === "pdf";
}

function minimumOf(card: CanvasNode): { width: number; height: number } {
  if (card.type === "text") return minimumSizes.note;
  if (card.type === "file" && cardFamily(card.file ?? "") === "image")
    return { width: minimumSizes.imageWidth, height: 1 };
  return minimumSizes.other;
}

function CardNodeView({ data, selected }: NodeProps<CardFlowNode>) {
  const actions = useBoardActions();
  const card = data.card;
  const color = drawnColor(card.color);
  const interacting = actions.interactingId === card.id;
  const isDocument = card.type === "file" && cardFamily(card.file ?? "") === "document";
  const isImage = card.type === "file" && cardFamily(card.file ?? "") === "image";
  const min = minimumOf(card);
  const hint = isDocument
    ? cardTexts.openDocument
    : interactive(card) && !interacting
      ? cardTexts.interact
      : undefined;

  const onDoubleClick = (event: React.MouseEvent) => {
    event.stopPropagation();
    if (card.type === "text") actions.startEditing(card.id);
    else if (isDocument) actions.services.openEntry(card.file ?? "");
    else if (interactive(card)) actions.interact(card.id);
  };

  return (
    <div
      className="board-card"
      data-card-type={card.type}
      data-card-id={card.id}
      data-selected={selected ? "" : undefined}
      data-interacting={interacting ? "" : undefined}
      style={color !== null ? ({ "--board-card-color": color } as React.CSSProperties) : undefined}
      title={hint}
      onDoubleClick={onDoubleClick}
    >
      <NodeResizer
        isVisible={selected && actions.editingId !== card.id && card.type !== "foreign"}
        minWidth={min.width}
        minHeight={min.height}
        keepAspectRatio={isImage}
        onResizeEnd={(_event, box) => actions.resized(card.id, box)}
      />
      {card.type !== "text" ? <div className="board-card__title">{cardTitle(card)}</div> : null}
      <div className={`board-card__body${interacting ? " nodrag nowheel nopan" : ""}`}>
        {card.type === "text" ? <NoteBody id={card.id} text={card.text ?? ""} /> : null}
        {card.type === "file" ? <FilePreview card={card} /> : null}
        {card.type === "link" ? <WebCard url={card.url ?? ""} /> : null}
        {card.type === "foreign" ? (
          <p className="board-preview__note">{cardTexts.foreignBody}</p>
        ) : null}
      </div>
      {interacting ? (
        <button
          type="button"
          className="button board-card__return nodrag"
          onClick={() => actions.interact(null)}
        >
          {cardTexts.returnToCanvas}
        </button>
      ) : null}
      {card.type !== "group"
        ? handles.map(({ side, position }) => (
            <Handle
              key={side}
              id={side}
              type="source"
              position={position}
              className="board-card__handle"
              aria-label={editorTexts.connect(side)}
            />
          ))
        : null}
    </div>
  );
}

export const CardNode = memo(CardNodeView);
