// Where the board's view looks: the zoom limits and paddings, fitting a part of the board into
// view, opening the board fitted, handing the view only the part of the board around it as it
// moves, and bringing a card into view when the tab asks for it.

import { getViewportForBounds, useReactFlowStoreApi, type Rect } from "@xyflow/react";
import {
  useCallback,
  useEffect,
  useRef,
  useState,
  type Dispatch,
  type RefObject,
  type SetStateAction,
} from "react";
import type { BoardModel } from "../board/board-model";
import type { CardFlowNode, LinkFlowEdge } from "./flow-mapping";
import { boundsOf, needsNewWindow, nodeBox, viewRect, windowAround } from "./view-window";

export const gridSize = 20;
export const zoomLimits = { min: 0.1, max: 2.5 } as const;
export const fitPadding = 0.18;
export const focusPadding = 0.4;
export const viewAnimationMs = 180;

/**
 * A board opens fitted, but never smaller than half size: a large board opens readable around
 * its middle instead of as thousands of specks (Shift+1 still fits all of it).
 */
const openingView = { padding: fitPadding, maxZoom: 1, minZoom: 0.5 } as const;

/** View animations take 180 ms, or none when the system asks for reduced motion. */
export function animationMs(): number {
  const reduced =
    typeof matchMedia === "function" && matchMedia("(prefers-reduced-motion: reduce)").matches;
  return reduced ? 0 : viewAnimationMs;
}

export interface BoardViewport {
  /** The part of the board handed to the view (null until the board has been opened in it). */
  readonly area: Rect | null;
  /** Fits every card into view. */
  readonly fitAll: () => void;
}

export function useBoardViewport(
  model: BoardModel,
  nodes: readonly CardFlowNode[],
  nodesNow: RefObject<CardFlowNode[]>,
  pendingSelection: RefObject<readonly string[] | null>,
  setNodes: Dispatch<SetStateAction<CardFlowNode[]>>,
): BoardViewport {
  const stores = useReactFlowStoreApi<CardFlowNode, LinkFlowEdge>();
  const [area, setArea] = useState<Rect | null>(null);
  const opened = useRef(false);

  /** Brings a part of the board into view, as fitting the view to the cards in it would. */
  const fitRect = useCallback(
    (
      rect: Rect,
      padding: number,
      limits: { minZoom?: number; maxZoom?: number },
      duration?: number,
    ) => {
      const { width, height } = stores.viewportStore.getState();
      const { minZoom, maxZoom, panZoom } = stores.optionsStore.getState();
      if (panZoom === null) return;
      const viewport = getViewportForBounds(
        rect,
        width,
        height,
        limits.minZoom ?? minZoom,
        limits.maxZoom ?? maxZoom,
        padding,
      );
      void panZoom.setViewport(viewport, { duration });
    },
    [stores],
  );

  // The board opens fitted as soon as the view has a size and the board has cards; after that
  // the part handed to the view follows the view.
  const followView = useCallback(() => {
    const { transform, width, height } = stores.viewportStore.getState();
    if (width <= 0 || height <= 0) return;
    if (!opened.current) {
      const { panZoom } = stores.optionsStore.getState();
      const bounds = boundsOf(nodesNow.current);
      if (panZoom === null || bounds === null) return;
      opened.current = true;
      const start = getViewportForBounds(
        bounds,
        width,
        height,
        openingView.minZoom,
        openingView.maxZoom,
        openingView.padding,
      );
      setArea(windowAround(viewRect([start.x, start.y, start.zoom], width, height)));
      void panZoom.setViewport(start);
      return;
    }
    const view = viewRect(transform, width, height);
    setArea((current) => (needsNewWindow(current, view) ? windowAround(view) : current));
  }, [stores, nodesNow]);

  useEffect(() => {
    followView();
    const stopViewport = stores.viewportStore.subscribe(followView);
    const stopOptions = stores.optionsStore.subscribe((state, before) => {
      if (state.panZoom !== before.panZoom) followView();
    });
    return () => {
      stopViewport();
      stopOptions();
    };
  }, [stores, followView]);

  useEffect(() => {
    if (!opened.current) followView();
  }, [nodes, followView]);

  useEffect(
    () =>
      model.onFocusRequest((id) => {
        pendingSelection.current = [id];
        setNodes((previous) => previous.map((n) => ({ ...n, selected: n.id === id })));
        const card = nodesNow.current.find((n) => n.id === id);
        if (card !== undefined) fitRect(nodeBox(card), focusPadding, {}, animationMs());
      }),
    [model, fitRect, nodesNow, pendingSelection, setNodes],
  );

  const fitAll = () => {
    const bounds = boundsOf(nodes);
    if (bounds !== null) fitRect(bounds, fitPadding, { maxZoom: 1 }, animationMs());
  };

  return { area, fitAll };
}
