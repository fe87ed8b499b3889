// The board editor over the node-graph view. The board itself lives in the board model; this
// draws it, turns the writer's gestures into board changes and commits them. Only what is near
// the view is drawn, so dragging one card costs the same on a large board as on a small one.

import "@xyflow/react/dist/style.css";
import {
  Background,
  BackgroundVariant,
  ConnectionMode,
  ReactFlow,
  ReactFlowProvider,
  useReactFlow,
} from "@xyflow/react";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { BoardModel } from "../board/board-model";
import type { BoardServices } from "../board/board-services";
import { useStore } from "../../shell/use-store";
import { editorTexts } from "../messages";
import { resize, setColor, setText, toggleChecklist, type Point } from "../model/edits";
import { cardMakers } from "./board-cards";
import { runBoardCommand, type CommandTarget } from "./board-commands";
import { useBoardCommits, useFollowBoard } from "./board-commits";
import { useConnections } from "./board-connections";
import { BoardContext, type BoardActions } from "./board-context";
import { useCardDrag } from "./board-drag";
import { dropHandlers } from "./board-drops";
import { BoardToolbar } from "./board-toolbar";
import { gridSize, useBoardViewport, zoomLimits } from "./board-viewport";
import { CardNode } from "./card-node";
import { type CardFlowNode, type LinkFlowEdge, syncFlowEdges, syncFlowNodes } from "./flow-mapping";
import { noteDragType } from "./drop-data";
import { HelpPanel } from "./help-panel";
import { boardCommand, isMac, isTypingTarget } from "./keys";
import { SearchDialog, type SearchMode } from "./search-dialog";
import { chooseShown } from "./view-window";

export { fitPadding, focusPadding, gridSize, viewAnimationMs, zoomLimits } from "./board-viewport";

const nodeTypes = { card: CardNode };
// The middle and right buttons pan; the left one selects (marquee) and drags cards.
const panButtons = [1, 2];
const viewOptions = { hideAttribution: true };

const noCards: CardFlowNode[] = [];
const noLinks: LinkFlowEdge[] = [];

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
  const placedImages = useRef(new Set<string>());
  const nodesNow = useRef(nodes);
  nodesNow.current = nodes;

  const { draft, pendingSelection, commit, commitDraft } = useBoardCommits(model, setMessage);
  const dragging = useCardDrag(model, commit, nodesNow, setNodes, snapping);
  useFollowBoard(board, pendingSelection, dragging.drag, dragging.moving, setNodes, setEdges);

  const focusBoard = useCallback(() => wrapper.current?.focus({ preventScroll: true }), []);

  useEffect(
    () => model.attachEditor({ commitPending: commitDraft, focus: focusBoard }),
    [model, commitDraft, focusBoard],
  );

  const { area, fitAll } = useBoardViewport(model, nodes, nodesNow, pendingSelection, setNodes);
  const connections = useConnections(model, commit, setEdges);

  // --- Places on the board -------------------------------------------------------------------

  const viewCentre = useCallback((): Point | null => {
    const box = wrapper.current?.getBoundingClientRect();
    if (box === undefined || box.width === 0 || box.height === 0) return null;
    return flow.screenToFlowPosition({ x: box.left + box.width / 2, y: box.top + box.height / 2 });
  }, [flow]);

  const selectedIds = () => new Set(nodes.filter((n) => n.selected).map((n) => n.id));
  const selectedEdgeIds = () => new Set(edges.filter((e) => e.selected).map((e) => e.id));

  const { newNote, addFile, addLink } = cardMakers({
    model,
    services,
    commit,
    commitDraft,
    draft,
    placedImages,
    setEditingId,
    viewCentre,
  });
  const { onDrop, onPaste } = dropHandlers(flow, { newNote, addFile, addLink }, setMessage);

  const stopEditing = () => {
    commitDraft();
    setEditingId(null);
    focusBoard();
  };

  const commandTarget: CommandTarget = {
    model,
    flow,
    snapping,
    editingId,
    selectedIds,
    selectedEdgeIds,
    commit,
    fitAll,
    setNodes,
    setEdges,
    newNote,
    viewCentre,
    setHelp,
    stopEditing,
    setInteractingId,
  };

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
    [services, editingId, interactingId, model, commitDraft, draft],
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
  const { moving, movedFrame } = dragging;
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
            runBoardCommand(command, event, commandTarget);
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
            onNodesChange={dragging.onNodesChange}
            onEdgesChange={connections.onEdgesChange}
            onConnect={connections.onConnect}
            onReconnect={connections.onReconnect}
            isValidConnection={connections.isValidConnection}
            onNodeDragStart={dragging.onNodeDragStart}
            onNodeDrag={dragging.onNodeDrag}
            onNodeDragStop={dragging.onNodeDragStop}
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
