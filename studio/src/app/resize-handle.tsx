// A drag handle between a panel and the main layout: pointer drags, arrow keys step by 16 pixels,
// Home or a double click restores the default width.

import { useRef } from "react";
import { draggedWidth, keyedWidth, panelHandles, type PanelSide } from "../shell/layout-rules";

export interface ResizeHandleProps {
  readonly side: PanelSide;
  readonly label: string;
  readonly width: number;
  readonly scale: number;
  readonly onWidth: (width: number) => void;
}

export function ResizeHandle({ side, label, width, scale, onWidth }: ResizeHandleProps) {
  const drag = useRef<{ startX: number; startWidth: number } | null>(null);
  const range = panelHandles[side];
  // The right panel grows when the pointer moves left.
  const direction = side === "left" ? 1 : -1;
  return (
    <div
      className={`resize-handle resize-handle--${side}`}
      role="separator"
      aria-orientation="vertical"
      aria-label={label}
      aria-valuemin={range.min}
      aria-valuemax={range.max}
      aria-valuenow={Math.round(width)}
      tabIndex={0}
      onPointerDown={(event) => {
        if (event.button !== 0) return;
        event.currentTarget.setPointerCapture?.(event.pointerId);
        drag.current = { startX: event.clientX, startWidth: width };
      }}
      onPointerMove={(event) => {
        const start = drag.current;
        if (start === null) return;
        onWidth(
          draggedWidth(side, start.startWidth, direction * (event.clientX - start.startX), scale),
        );
      }}
      onPointerUp={() => {
        drag.current = null;
      }}
      onPointerCancel={() => {
        drag.current = null;
      }}
      onDoubleClick={() => onWidth(range.default)}
      onKeyDown={(event) => {
        const next = keyedWidth(side, width, event.key);
        if (next === undefined) return;
        event.preventDefault();
        onWidth(next);
      }}
    />
  );
}
