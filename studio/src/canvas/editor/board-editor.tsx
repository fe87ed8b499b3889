// The board editor over the node-graph view. The board itself lives in the board model; this
// draws it, turns the writer's gestures into board changes and commits them. Only what is near
// the view is drawn, so dragging one card costs the same on a large board as on a small one.

import "@xyflow/react/dist/style.css";
import {
  Background,
  BackgroundVariant,
  ConnectionMode,
  EdgeChangeset,
  NodeChangeset,
  ReactFlow,
  ReactFlowProvider,
  getViewportForBounds,
  useReactFlow,
  useReactFlowStoreApi,
  type Connection,
  type NodeChange,
  type Rect,
  type XYPosition,
} from "@xyflow/react";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { BoardModel } from "../board/board-model";
import type { BoardServices } from "../board/board-services";
import { useStore } from "../../shell/use-store";
import { editorTexts } from "../messages";
import { droppedAddress } from "../model/addresses";
import { cardFamily, fileCardSize } from "../model/cards";
import {
  addCard,
  addLinkCard,
  addNote,
  arrowStep,
  connect,
  duplicate,
  moveBy,
  moveTo,
  reconnect,
  remove,
  resize,
  setColor,
  setText,
  snapValue,
  toggleChecklist,
  type Point,
} from "../model/edits";
import { sides, type Board, type Side } from "../model/types";
import { BoardContext, type BoardActions } from "./board-context";
import { BoardToolbar } from "./board-toolbar";
import { CardNode } from "./card-node";
import {
  resizedFlowNode,
  syncFlowEdges,
  syncFlowNodes,
  type CardFlowNode,
  type LinkFlowEdge,
} from "./flow-mapping";
import { noteDragType, vaultItemDragType, vaultItemPath } from "./drop-data";
import { HelpPanel } from "./help-panel";
import { boardCommand, isMac, isTypingTarget, type BoardCommand } from "./keys";
import { SearchDialog, type SearchMode } from "./search-dialog";
import {
  boundsOf,
  chooseShown,
  needsNewWindow,
  nodeBox,
  viewRect,
  windowAround,
} from "./view-window";

export const gridSize = 20;
export const zoomLimits = { min: 0.1, max: 2.5 } as const;
export const fitPadding = 0.18;
export const focusPadding = 0.4;
export const viewAnimationMs = 180;

const nodeTypes = { card: CardNode };
// The middle and right buttons pan; the left one selects (marquee) and drags cards.
const panButtons = [1, 2];
const viewOptions = { hideAttribution: true };

/**
 * A board opens fitted, but never smaller than half size: a large board opens readable around
 * its middle instead of as thousands of specks (Shift+1 still fits all of it).
 */
const openingView = { padding: fitPadding, maxZoom: 1, minZoom: 0.5 } as const;

const noCards: CardFlowNode[] = [];
const noLinks: LinkFlowEdge[] = [];

/** View animations take 180 ms, or none when the system asks for reduced motion. */
function animationMs(): number {
  const reduced =
    typeof matchMedia === "function" && matchMedia("(prefers-reduced-motion: reduce)").matches;
  return reduced ? 0 : viewAnimationMs;
}

function sideOf(handle: string | null | undefined): Side | undefined {
  return (sides as readonly string[]).includes(handle ?? "") ? (handle as Side) : undefined;
}

export interface BoardEditorProps {
  readonly model: BoardModel;
  readonly services: BoardServices;
  readonly title: string;
}

export default function BoardEditor(props: BoardEditorProps) {
  return (
    <ReactFlowProvider>
      <BoardSurface {...props} />
    </ReactFlowProvider>
  );
}

interface DragState {
  readonly starts: Map<string, XYPosition>;
  axis: "x" | "y" | null;
  readonly last: Map<string, XYPosition>;
}

function BoardSurface({ model, services, title }: BoardEditorProps) {
  const snapshot = useStore(model);
  const board = snapshot.board;
  const flow = useReactFlow<CardFlowNode, LinkFlowEdge>();
  const [nodes, setNodes] = useState<CardFlowNode[]>(() => syncFlowNodes([], board.nodes));
  const [edges, setEdges] = useState<LinkFlowEdge[]>(() => syncFlowEdges([], board.edges));
  const [editingId, setEditingId] = useState<string | null>(null);
  const [interactingId, setInteractingId] = useState<string | null>(null);
  const [showGrid, setShowGrid] = useState(true);
  const [snapping, setSnapping] = useState(false);
  const [help, setHelp] = useState(false);
  const [search, setSearch] = useState<SearchMode | null>(null);
  const [message, setMessage] = useState<string | null>(null);
  const wrapper = useRef<HTMLDivElement>(null);
  const draft = useRef<{ id: string; text: string } | null>(null);
  const placedImages = useRef(new Set<string>());
  const pendingSelection = useRef<readonly string[] | null>(null);
  const drag = useRef<DragState | null>(null);
  const modifiers = useRef({ shift: false, alt: false });
  const stores = useReactFlowStoreApi<CardFlowNode, LinkFlowEdge>();
  // The part of the board handed to the view (null until the board has been opened in it).
  const [area, setArea] = useState<Rect | null>(null);
  const opened = useRef(false);
  // Cards being dragged, as the view moves them; the full list takes them in when the drag ends,
  // so a pointer move costs the same on a large board as on a small one.
  const moving = useRef<ReadonlyMap<string, CardFlowNode>>(new Map());
  const [movedFrame, setMovedFrame] = useState(0);
  const nodesNow = useRef(nodes);
  nodesNow.current = nodes;
  const positions = useRef<{ of: readonly CardFlowNode[]; at: Map<string, number> } | null>(null);
  /** Where a card is in the full list (built once per list, not per pointer move). */
  const cardAt = (id: string): CardFlowNode | undefined => {
    const all = nodesNow.current;
    if (positions.current?.of !== all)
      positions.current = { of: all, at: new Map(all.map((n, i) => [n.id, i])) };
    const i = positions.current.at.get(id);
    return i === undefined ? undefined : all[i];
  };

  // The board changed (an edit, undo, redo or the file): the view follows, keeping what it can.
  useEffect(() => {
    const select = pendingSelection.current;
    pendingSelection.current = null;
    if (drag.current === null) moving.current = new Map();
    setNodes((previous) => {
      const next = syncFlowNodes(previous, board.nodes);
      if (select === null) return next;
      const chosen = new Set(select);
      return next.map((node) =>
        node.selected === chosen.has(node.id) ? node : { ...node, selected: chosen.has(node.id) },
      );
    });
    setEdges((previous) => {
      const next = syncFlowEdges(previous, board.edges);
      return select === null ? next : next.map((e) => (e.selected ? { ...e, selected: false } : e));
    });
  }, [board]);

  const commit = useCallback(
    (next: Board, select?: readonly string[]): boolean => {
      if (select !== undefined) pendingSelection.current = select;
      const done = model.commit(next);
      if (!done && select !== undefined) pendingSelection.current = null;
      if (done) setMessage(null);
      return done;
    },
    [model],
  );

  const commitDraft = useCallback(() => {
    const typed = draft.current;
    if (typed === null) return;
    draft.current = null;
    model.commit(setText(model.board, typed.id, typed.text));
  }, [model]);

  const focusBoard = useCallback(() => wrapper.current?.focus({ preventScroll: true }), []);

  useEffect(
    () => model.attachEditor({ commitPending: commitDraft, focus: focusBoard }),
    [model, commitDraft, focusBoard],
  );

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
  }, [stores]);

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
    [model, fitRect],
  );

  // Shift and Alt change a drag while it runs.
  useEffect(() => {
    const follow = (event: KeyboardEvent) => {
      modifiers.current = { shift: event.shiftKey, alt: event.altKey };
    };
    window.addEventListener("keydown", follow);
    window.addEventListener("keyup", follow);
    return () => {
      window.removeEventListener("keydown", follow);
      window.removeEventListener("keyup", follow);
    };
  }, []);

  // --- Places on the board -------------------------------------------------------------------

  const viewCentre = useCallback((): Point | null => {
    const box = wrapper.current?.getBoundingClientRect();
    if (box === undefined || box.width === 0 || box.height === 0) return null;
    return flow.screenToFlowPosition({ x: box.left + box.width / 2, y: box.top + box.height / 2 });
  }, [flow]);

  const selectedIds = () => new Set(nodes.filter((n) => n.selected).map((n) => n.id));
  const selectedEdgeIds = () => new Set(edges.filter((e) => e.selected).map((e) => e.id));

  // --- Creating cards ------------------------------------------------------------------------

  const newNote = (centre: Point | null, checklist: boolean) => {
    commitDraft();
    const made = addNote(model.board, centre, checklist);
    if (commit(made.board, [made.id])) {
      draft.current = null;
      setEditingId(made.id);
    }
  };

  const addFile = (path: string, centre: Point | null) => {
    const made = addCard(model.board, { type: "file", file: path, ...fileCardSize(path) }, centre);
    if (cardFamily(path) === "image") placedImages.current.add(made.id);
    commit(made.board, [made.id]);
  };

  /** A link card for an address the rules allow; false (and no card) otherwise. */
  const addLink = (address: string, drop: Point | null): boolean => {
    const made = addLinkCard(
      model.board,
      address,
      services.ownHosts,
      viewCentre() ?? { x: 0, y: 0 },
      drop,
    );
    if (made === null) return false;
    commit(made.board, [made.id]);
    return true;
  };

  // --- Commands ------------------------------------------------------------------------------

  const fitAll = () => {
    const bounds = boundsOf(nodes);
    if (bounds !== null) fitRect(bounds, fitPadding, { maxZoom: 1 }, animationMs());
  };

  const run = (command: BoardCommand, press: { shiftKey: boolean; altKey: boolean }) => {
    const selected = selectedIds();
    switch (command) {
      case "zoom-fit":
        fitAll();
        return;
      case "zoom-selection":
        if (selected.size === 0) fitAll();
        else
          void flow.fitView({
            nodes: [...selected].map((id) => ({ id })),
            padding: fitPadding,
            duration: animationMs(),
          });
        return;
      case "select-all":
        setNodes((all) => all.map((n) => (n.selected ? n : { ...n, selected: true })));
        setEdges((all) => all.map((e) => (e.selected ? e : { ...e, selected: true })));
        return;
      case "new-note":
      case "new-checklist":
        newNote(viewCentre(), command === "new-checklist");
        return;
      case "move-left":
      case "move-right":
      case "move-up":
      case "move-down": {
        if (selected.size === 0) return;
        const step = arrowStep(snapping, press.altKey, press.shiftKey);
        const dx = command === "move-left" ? -step : command === "move-right" ? step : 0;
        const dy = command === "move-up" ? -step : command === "move-down" ? step : 0;
        commit(moveBy(model.board, selected, dx, dy));
        return;
      }
      case "duplicate": {
        const copied = duplicate(model.board, selected);
        if (copied.ids.length > 0) commit(copied.board, copied.ids);
        return;
      }
      case "remove":
        commit(remove(model.board, selected, selectedEdgeIds()), []);
        return;
      case "undo":
        model.undo();
        return;
      case "redo":
        model.redo();
        return;
      case "help":
        setHelp(true);
        return;
      case "leave":
        if (editingId !== null) stopEditing();
        else setInteractingId(null);
        return;
    }
  };

  const stopEditing = () => {
    commitDraft();
    setEditingId(null);
    focusBoard();
  };

  // --- Drops and pastes ----------------------------------------------------------------------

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

  // --- The view's events ---------------------------------------------------------------------

  const onNodesChange = useCallback(
    (changes: NodeChangeset<CardFlowNode>) => {
      const state = drag.current;
      const adjusted = changes.toArray().flatMap((change): NodeChange<CardFlowNode>[] => {
        if (change.type === "remove") return [];
        if (change.type !== "position" || change.position === undefined || state === null)
          return [change];
        const start = state.starts.get(change.id);
        if (start === undefined) return [change];
        let dx = change.position.x - start.x;
        let dy = change.position.y - start.y;
        if (modifiers.current.shift) {
          if (state.axis === null && (dx !== 0 || dy !== 0))
            state.axis = Math.abs(dx) >= Math.abs(dy) ? "x" : "y";
          if (state.axis === "x") dy = 0;
          else if (state.axis === "y") dx = 0;
        }
        let x = start.x + dx;
        let y = start.y + dy;
        if (snapping && !modifiers.current.alt) {
          x = snapValue(x, gridSize);
          y = snapValue(y, gridSize);
        }
        state.last.set(change.id, { x, y });
        const moved = { ...change, position: { x, y } };
        if (change.positionAbsolute !== undefined) moved.positionAbsolute = { x, y };
        return [moved];
      });
      const changeset = new NodeChangeset<CardFlowNode>(adjusted);
      if (state !== null && adjusted.length > 0 && adjusted.every((c) => c.type === "position")) {
        const before = moving.current;
        const affected: CardFlowNode[] = [];
        for (const change of adjusted) {
          const node = before.get(change.id) ?? cardAt(change.id);
          if (node !== undefined) affected.push(node);
        }
        const next = new Map(before);
        for (const node of changeset.applyTo(affected)) next.set(node.id, node);
        moving.current = next;
        setMovedFrame((frame) => frame + 1);
        return;
      }
      const resized = new Set(
        adjusted.filter((change) => change.type === "dimensions").map((change) => change.id),
      );
      setNodes((current) => {
        const next = changeset.applyTo(current);
        if (resized.size === 0) return next;
        return next.map((node) => (resized.has(node.id) ? resizedFlowNode(node) : node));
      });
    },
    [snapping],
  );

  const onEdgesChange = useCallback((changes: EdgeChangeset<LinkFlowEdge>) => {
    const kept = changes.toArray().filter((change) => change.type === "select");
    if (kept.length === 0) return;
    const changeset = new EdgeChangeset<LinkFlowEdge>(kept);
    setEdges((current) => changeset.applyTo(current));
  }, []);

  const onConnect = (connection: Connection) => {
    const made = connect(
      model.board,
      connection.source,
      sideOf(connection.sourceHandle),
      connection.target,
      sideOf(connection.targetHandle),
    );
    if (made.ok) commit(made.board);
  };

  const onReconnect = (old: LinkFlowEdge, connection: Connection) => {
    commit(
      reconnect(
        model.board,
        old.id,
        connection.source,
        sideOf(connection.sourceHandle),
        connection.target,
        sideOf(connection.targetHandle),
      ),
    );
  };

  /** The full list takes in the cards the last drag moved. */
  const foldMoving = () => {
    const moved = moving.current;
    if (moved.size === 0) return;
    moving.current = new Map();
    setNodes((current) => current.map((n) => moved.get(n.id) ?? n));
  };

  // The view's handlers never change identity: a new function per render would be copied into
  // the view's store on every drag frame and wake every selector over all cards and connections.
  const latest = useRef({ onConnect, onReconnect, commit, model });
  latest.current = { onConnect, onReconnect, commit, model };
  const view = useMemo(
    () => ({
      onConnect: (connection: Connection) => latest.current.onConnect(connection),
      onReconnect: (old: LinkFlowEdge, connection: Connection) =>
        latest.current.onReconnect(old, connection),
      isValidConnection: (connection: { source: string; target: string }) =>
        connection.source !== connection.target,
      onNodeDragStart: (
        event: React.MouseEvent | MouseEvent | TouchEvent,
        _node: CardFlowNode,
        dragged: CardFlowNode[],
      ) => {
        modifiers.current = { shift: event.shiftKey, alt: event.altKey };
        foldMoving();
        drag.current = {
          starts: new Map(dragged.map((n) => [n.id, { ...n.position }])),
          axis: null,
          last: new Map(),
        };
      },
      onNodeDrag: (event: React.MouseEvent | MouseEvent | TouchEvent) => {
        modifiers.current = { shift: event.shiftKey, alt: event.altKey };
      },
      onNodeDragStop: () => {
        const state = drag.current;
        drag.current = null;
        foldMoving();
        const { commit: commitNow, model: current } = latest.current;
        if (state !== null && state.last.size > 0) commitNow(moveTo(current.board, state.last));
      },
    }),
    [],
  );

  const actions = useMemo<BoardActions>(
    () => ({
      services,
      editingId,
      interactingId,
      startEditing: (id) => {
        commitDraft();
        setEditingId(id);
      },
      noteDraft: (id, text) => {
        draft.current = { id, text };
      },
      stopEditing: () => {
        commitDraft();
        setEditingId(null);
      },
      toggleChecklist: (id, line) => {
        const card = model.board.nodes.find((n) => n.id === id);
        if (card?.text !== undefined)
          model.commit(setText(model.board, id, toggleChecklist(card.text, line)));
      },
      interact: (id) => setInteractingId(id),
      imageSize: (id, width, height) => {
        if (!placedImages.current.delete(id)) return;
        model.correctSize(id, width, height);
      },
      resized: (id, box) => void model.commit(resize(model.board, id, box)),
      viewport: () => wrapper.current?.querySelector(".react-flow") ?? null,
    }),
    [services, editingId, interactingId, model, commitDraft],
  );

  const selectedCount = useMemo(
    () => nodes.reduce((count, n) => count + (n.selected ? 1 : 0), 0),
    [nodes],
  );

  // Recomputed when the window, the cards or the selection change, never per pointer move.
  const shown = useMemo(
    () => (area === null ? null : chooseShown(nodes, edges, area)),
    [nodes, edges, area],
  );
  const shownNodes = useMemo(() => {
    if (shown === null) return noCards;
    const moved = moving.current;
    return shown.order.map((i) => {
      const node = nodes[i]!;
      return moved.get(node.id) ?? node;
    });
    // `movedFrame` says when the cards being dragged moved.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [shown, nodes, movedFrame]);

  return (
    <BoardContext.Provider value={actions}>
      <div className="board-editor" data-snapping={snapping ? "" : undefined}>
        <BoardToolbar
          canUndo={snapshot.canUndo}
          canRedo={snapshot.canRedo}
          hasSelection={selectedCount > 0}
          showGrid={showGrid}
          snapping={snapping}
          noteDragType={noteDragType}
          onNewNote={(checklist) => newNote(viewCentre(), checklist)}
          onSearch={setSearch}
          onFit={fitAll}
          onUndo={() => model.undo()}
          onRedo={() => model.redo()}
          onColor={(color) => commit(setColor(model.board, selectedIds(), color))}
          onShowGrid={setShowGrid}
          onSnapping={setSnapping}
          onHelp={() => setHelp(true)}
        />
        {message !== null ? (
          <p className="notice board-editor__message" role="alert">
            {message}
          </p>
        ) : null}
        <div
          ref={wrapper}
          className="board-editor__view"
          role="application"
          aria-label={`${editorTexts.board}: ${title}`}
          tabIndex={0}
          data-card-count={board.nodes.length}
          onKeyDown={(event) => {
            if (isTypingTarget(event.target)) return;
            const command = boardCommand(event.nativeEvent, isMac());
            if (command === null) return;
            event.preventDefault();
            event.stopPropagation();
            run(command, event);
          }}
          onPaste={onPaste}
          onDragOver={(event) => {
            event.preventDefault();
            event.dataTransfer.dropEffect = "copy";
          }}
          onDrop={onDrop}
          onDoubleClick={(event) => {
            const target = event.target as Element;
            if (target.closest(".react-flow__pane") === null) return;
            newNote(flow.screenToFlowPosition({ x: event.clientX, y: event.clientY }), false);
          }}
        >
          <ReactFlow<CardFlowNode, LinkFlowEdge>
            nodes={shownNodes}
            edges={shown?.edges ?? noLinks}
            nodeTypes={nodeTypes}
            onNodesChange={onNodesChange}
            onEdgesChange={onEdgesChange}
            onConnect={view.onConnect}
            onReconnect={view.onReconnect}
            isValidConnection={view.isValidConnection}
            onNodeDragStart={view.onNodeDragStart}
            onNodeDrag={view.onNodeDrag}
            onNodeDragStop={view.onNodeDragStop}
            connectionMode={ConnectionMode.Loose}
            minZoom={zoomLimits.min}
            maxZoom={zoomLimits.max}
            onlyRenderVisibleElements
            deleteKeyCode={null}
            disableKeyboardA11y
            selectionOnDrag
            panOnDrag={panButtons}
            panOnScroll
            zoomOnScroll={false}
            zoomActivationKeyCode={isMac() ? "Meta" : "Control"}
            multiSelectionKeyCode="Shift"
            panActivationKeyCode="Space"
            zoomOnDoubleClick={false}
            elevateNodesOnSelect={false}
            proOptions={viewOptions}
          >
            {showGrid ? (
              <Background variant={BackgroundVariant.Dots} gap={gridSize} size={1.5} />
            ) : null}
          </ReactFlow>
        </div>
        {search !== null ? (
          <SearchDialog
            mode={search}
            items={services.items()}
            onInsert={(path) => {
              setSearch(null);
              addFile(path, viewCentre());
              focusBoard();
            }}
            onDismiss={() => {
              setSearch(null);
              focusBoard();
            }}
          />
        ) : null}
        {help ? (
          <HelpPanel
            onClose={() => {
              setHelp(false);
              focusBoard();
            }}
          />
        ) : null}
      </div>
    </BoardContext.Provider>
  );
}
