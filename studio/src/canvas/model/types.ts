// The board as the Studio holds it: cards and connections with their known fields only. Fields a
// file carries that the Studio does not know live beside the board, per id, in the pass-through.

export const nodeTypes = ["text", "file", "link", "group"] as const;
export type NodeType = (typeof nodeTypes)[number];

export const sides = ["top", "right", "bottom", "left"] as const;
export type Side = (typeof sides)[number];

export const ends = ["none", "arrow"] as const;
export type End = (typeof ends)[number];

export interface CanvasNode {
  readonly id: string;
  readonly type: NodeType;
  readonly x: number;
  readonly y: number;
  readonly width: number;
  readonly height: number;
  readonly color?: string;
  readonly text?: string;
  readonly file?: string;
  readonly subpath?: string;
  readonly url?: string;
  readonly label?: string;
  readonly background?: string;
  readonly backgroundStyle?: string;
}

export interface CanvasEdge {
  readonly id: string;
  readonly fromNode: string;
  readonly toNode: string;
  readonly fromSide?: Side;
  readonly toSide?: Side;
  readonly fromEnd?: End;
  readonly toEnd?: End;
  readonly label?: string;
  readonly color?: string;
}

export type JsonObject = Readonly<Record<string, unknown>>;

/** Unknown fields of the root and of each card and connection, written back as they came. */
export interface PassThrough {
  readonly root: JsonObject;
  readonly nodes: ReadonlyMap<string, JsonObject>;
  readonly edges: ReadonlyMap<string, JsonObject>;
}

export const emptyPassThrough: PassThrough = { root: {}, nodes: new Map(), edges: new Map() };

export interface Board {
  /** "canvas_path:" and the path for a stored board; "" for an unsaved one. */
  readonly canvasId: string;
  readonly path: string;
  readonly nodes: readonly CanvasNode[];
  readonly edges: readonly CanvasEdge[];
}

/** The fields of a card, in the order they are written. */
export const nodeFieldOrder = [
  "id",
  "type",
  "x",
  "y",
  "width",
  "height",
  "color",
  "text",
  "file",
  "subpath",
  "url",
  "label",
  "background",
  "backgroundStyle",
] as const;

export const edgeFieldOrder = [
  "id",
  "fromNode",
  "toNode",
  "fromSide",
  "toSide",
  "fromEnd",
  "toEnd",
  "label",
  "color",
] as const;

export const defaultCardSize = { width: 260, height: 160 } as const;

export function canvasIdFor(path: string): string {
  return path === "" ? "" : `canvas_path:${path}`;
}

export function emptyBoard(path = ""): Board {
  return { canvasId: canvasIdFor(path), path, nodes: [], edges: [] };
}
