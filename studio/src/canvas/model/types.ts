// The board as the Studio holds it: cards and connections with their known fields only. Fields a
// file carries that the Studio does not know live beside the board, per id, in the pass-through.

export const nodeTypes = ["text", "file", "link", "group"] as const;
export type NodeType = (typeof nodeTypes)[number];

/**
 * A card of a kind the Studio cannot read (another tool's type, a file card without a path …)
 * that still has an id of its own: it is drawn as a placeholder that can be moved or removed,
 * and written back as the file had it.
 */
export type CardType = NodeType | "foreign";

export const sides = ["top", "right", "bottom", "left"] as const;
export type Side = (typeof sides)[number];

export const ends = ["none", "arrow"] as const;
export type End = (typeof ends)[number];

export interface CanvasNode {
  readonly id: string;
  readonly type: CardType;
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
  /** For a foreign card: the type the file gave it ("" when it gave none). Never written. */
  readonly foreignType?: string;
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

/**
 * A card or connection the board cannot place (not an object, no id, a repeated id, a
 * connection whose ends are not on the board): kept out of the board and written back where it
 * was, after the nearest of the items that preceded it in the file still on the board.
 */
export interface HeldItem {
  readonly value: unknown;
  /** Ids of the board's items that came before it in the file, nearest first. */
  readonly after: readonly string[];
}

/**
 * What the file held beyond the board: the root's unknown fields, each card and connection as it
 * was read (its unknown fields and its key order are written back), and the held items.
 */
export interface PassThrough {
  readonly root: JsonObject;
  readonly nodes: ReadonlyMap<string, JsonObject>;
  readonly edges: ReadonlyMap<string, JsonObject>;
  readonly heldNodes: readonly HeldItem[];
  readonly heldEdges: readonly HeldItem[];
}

export const emptyPassThrough: PassThrough = {
  root: {},
  nodes: new Map(),
  edges: new Map(),
  heldNodes: [],
  heldEdges: [],
};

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
