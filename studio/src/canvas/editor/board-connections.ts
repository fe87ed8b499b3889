// Connections between cards as the view reports them: joining two cards (never a card to
// itself), moving an end of a connection to another card or side, and selecting connections.
// Removing one is a board command, never the view's own doing.

import { EdgeChangeset, type Connection } from "@xyflow/react";
import { useCallback, useMemo, useRef, type Dispatch, type SetStateAction } from "react";
import type { BoardModel } from "../board/board-model";
import { connect, reconnect } from "../model/edits";
import { sides, type Board, type Side } from "../model/types";
import type { LinkFlowEdge } from "./flow-mapping";

function sideOf(handle: string | null | undefined): Side | undefined {
  return (sides as readonly string[]).includes(handle ?? "") ? (handle as Side) : undefined;
}

function isValidConnection(connection: { source: string; target: string }) {
  return connection.source !== connection.target;
}

export function useConnections(
  model: BoardModel,
  commit: (next: Board) => boolean,
  setEdges: Dispatch<SetStateAction<LinkFlowEdge[]>>,
) {
  const onEdgesChange = useCallback(
    (changes: EdgeChangeset<LinkFlowEdge>) => {
      const kept = changes.toArray().filter((change) => change.type === "select");
      if (kept.length === 0) return;
      const changeset = new EdgeChangeset<LinkFlowEdge>(kept);
      setEdges((current) => changeset.applyTo(current));
    },
    [setEdges],
  );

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

  // The view's handlers never change identity (a new one would wake the view's store).
  const latest = useRef({ onConnect, onReconnect });
  latest.current = { onConnect, onReconnect };
  const handlers = useMemo(
    () => ({
      onConnect: (connection: Connection) => latest.current.onConnect(connection),
      onReconnect: (old: LinkFlowEdge, connection: Connection) =>
        latest.current.onReconnect(old, connection),
      isValidConnection,
    }),
    [],
  );

  return { onEdgesChange, ...handlers };
}
