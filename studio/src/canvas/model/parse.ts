// Reading a JSON Canvas file: the readable cards and connections with a default per field, and
// each item as the file had it, so that what the Studio cannot read or place is written back
// unchanged. Everything it cannot read or place gets a warning.

import { readTexts } from "../messages";
import {
  canvasIdFor,
  defaultCardSize,
  ends,
  nodeTypes,
  sides,
  type Board,
  type CanvasEdge,
  type CanvasNode,
  type HeldItem,
  type JsonObject,
  type PassThrough,
} from "./types";

export interface ParsedBoard {
  readonly board: Board;
  readonly passThrough: PassThrough;
  readonly warnings: readonly string[];
}

export type ParseResult =
  | { readonly ok: true; readonly value: ParsedBoard }
  | { readonly ok: false; readonly reason: string };

const knownRootFields: ReadonlySet<string> = new Set(["nodes", "edges"]);

function isObject(value: unknown): value is JsonObject {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function text(value: unknown): string | undefined {
  return typeof value === "string" && value.length > 0 ? value : undefined;
}

function finite(value: unknown, fallback: number): number {
  return typeof value === "number" && Number.isFinite(value) ? value : fallback;
}

function oneOf<T extends string>(value: unknown, allowed: readonly T[]): T | undefined {
  return typeof value === "string" && (allowed as readonly string[]).includes(value)
    ? (value as T)
    : undefined;
}

function unknownFields(value: JsonObject, known: ReadonlySet<string>): JsonObject | null {
  let rest: Record<string, unknown> | null = null;
  for (const [key, field] of Object.entries(value)) {
    if (known.has(key)) continue;
    rest ??= {};
    rest[key] = field;
  }
  return rest;
}

/** Drops the optional fields that are absent, so boards compare and serialise cleanly. */
function compact<T extends object>(value: T): T {
  const out: Record<string, unknown> = {};
  for (const [key, field] of Object.entries(value)) if (field !== undefined) out[key] = field;
  return out as T;
}

type NodeRead =
  | { readonly node: CanvasNode; readonly warning?: string }
  | { readonly warning: string; readonly node?: undefined };

/** A card with an id that the Studio cannot read: drawn as a placeholder, written back as read. */
function foreignNode(raw: JsonObject, id: string, warning: string): NodeRead {
  const type = raw["type"];
  return {
    node: {
      id,
      type: "foreign",
      x: finite(raw["x"], 0),
      y: finite(raw["y"], 0),
      width: finite(raw["width"], defaultCardSize.width),
      height: finite(raw["height"], defaultCardSize.height),
      foreignType: typeof type === "string" ? type : "",
    },
    warning,
  };
}

function readNode(raw: unknown, position: number): NodeRead {
  if (!isObject(raw)) return { warning: readTexts.nodeNotObject(position) };
  const id = text(raw["id"]);
  if (id === undefined) return { warning: readTexts.nodeWithoutId(position) };
  const type = oneOf(raw["type"], nodeTypes);
  if (type === undefined) {
    const named = raw["type"];
    return foreignNode(
      raw,
      id,
      readTexts.unsupportedType(id, typeof named === "string" ? named : ""),
    );
  }
  const base = {
    id,
    type,
    x: finite(raw["x"], 0),
    y: finite(raw["y"], 0),
    width: finite(raw["width"], defaultCardSize.width),
    height: finite(raw["height"], defaultCardSize.height),
    color: text(raw["color"]),
  };
  switch (type) {
    case "text":
      return {
        node: compact({ ...base, text: typeof raw["text"] === "string" ? raw["text"] : "" }),
      };
    case "file": {
      const file = text(raw["file"]);
      if (file === undefined) return foreignNode(raw, id, readTexts.fileWithoutPath(id));
      return { node: compact({ ...base, file, subpath: text(raw["subpath"]) }) };
    }
    case "link": {
      const url = text(raw["url"]);
      if (url === undefined) return foreignNode(raw, id, readTexts.linkWithoutUrl(id));
      return { node: compact({ ...base, url }) };
    }
    case "group":
      return {
        node: compact({
          ...base,
          label: text(raw["label"]),
          background: text(raw["background"]),
          backgroundStyle: text(raw["backgroundStyle"]),
        }),
      };
  }
}

type EdgeRead = { edge: CanvasEdge } | { warning: string };

function readEdge(raw: unknown, position: number): EdgeRead {
  if (!isObject(raw)) return { warning: readTexts.edgeNotObject(position) };
  const id = text(raw["id"]);
  const fromNode = text(raw["fromNode"]);
  const toNode = text(raw["toNode"]);
  if (id === undefined || fromNode === undefined || toNode === undefined)
    return { warning: readTexts.edgeIncomplete(position) };
  return {
    edge: compact({
      id,
      fromNode,
      toNode,
      fromSide: oneOf(raw["fromSide"], sides),
      toSide: oneOf(raw["toSide"], sides),
      fromEnd: oneOf(raw["fromEnd"], ends),
      toEnd: oneOf(raw["toEnd"], ends),
      label: text(raw["label"]),
      color: text(raw["color"]),
    }),
  };
}

function parseJson(source: string): { ok: true; value: unknown } | { ok: false; reason: string } {
  try {
    return { ok: true, value: JSON.parse(source) as unknown };
  } catch (error) {
    const detail = error instanceof Error ? error.message : "";
    return { ok: false, reason: detail === "" ? readTexts.notJsonBare : readTexts.notJson(detail) };
  }
}

export function parseCanvas(source: string, path: string): ParseResult {
  const json = parseJson(source);
  if (!json.ok) return json;
  const root = json.value;
  if (!isObject(root)) return { ok: false, reason: readTexts.notCanvas };
  const rawNodes = root["nodes"] ?? [];
  const rawEdges = root["edges"] ?? [];
  if (!Array.isArray(rawNodes)) return { ok: false, reason: readTexts.nodesUnreadable };
  if (!Array.isArray(rawEdges)) return { ok: false, reason: readTexts.edgesUnreadable };

  const warnings: string[] = [];
  // Ids of the board's items read so far, newest first: where a held item goes back.
  let nodesBefore: readonly string[] = [];
  const nodes: CanvasNode[] = [];
  const nodePass = new Map<string, JsonObject>();
  const heldNodes: HeldItem[] = [];
  rawNodes.forEach((raw: unknown, index) => {
    const read = readNode(raw, index + 1);
    const node = read.node;
    if (node !== undefined && nodePass.has(node.id)) {
      warnings.push(readTexts.duplicateNode(node.id));
      heldNodes.push({ value: raw, after: nodesBefore });
      return;
    }
    if (read.warning !== undefined) warnings.push(read.warning);
    if (node === undefined) {
      heldNodes.push({ value: raw, after: nodesBefore });
      return;
    }
    nodes.push(node);
    nodePass.set(node.id, raw as JsonObject);
    nodesBefore = [node.id, ...nodesBefore];
  });

  let edgesBefore: readonly string[] = [];
  const edges: CanvasEdge[] = [];
  const edgePass = new Map<string, JsonObject>();
  const heldEdges: HeldItem[] = [];
  rawEdges.forEach((raw: unknown, index) => {
    const read = readEdge(raw, index + 1);
    let warning: string | null = null;
    if ("warning" in read) warning = read.warning;
    else if (edgePass.has(read.edge.id)) warning = readTexts.duplicateEdge(read.edge.id);
    else if (!nodePass.has(read.edge.fromNode) || !nodePass.has(read.edge.toNode))
      warning = readTexts.edgeDangling(read.edge.id);
    if (warning !== null || "warning" in read) {
      warnings.push(warning ?? readTexts.edgeIncomplete(index + 1));
      heldEdges.push({ value: raw, after: edgesBefore });
      return;
    }
    const { edge } = read;
    edges.push(edge);
    edgePass.set(edge.id, raw as JsonObject);
    edgesBefore = [edge.id, ...edgesBefore];
  });

  return {
    ok: true,
    value: {
      board: { canvasId: canvasIdFor(path), path, nodes, edges },
      passThrough: {
        root: unknownFields(root, knownRootFields) ?? {},
        nodes: nodePass,
        edges: edgePass,
        heldNodes,
        heldEdges,
      },
      warnings,
    },
  };
}
