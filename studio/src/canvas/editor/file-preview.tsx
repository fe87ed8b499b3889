// What a file card shows of its entry: the image, every page of a PDF, a miniature of a board, a document drawn by the lightweight reading
// renderer, or a line for other files. A card is drawn only while it is near the view, so a
// preview is read only then. A source that cannot be read says so and offers to try again.

import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { renderReadingPreview } from "../../editor/reading/reading-renderer";
import { mountPdfPages, pdfTexts } from "../../pdf";
import { previewTooLarge } from "../../vault/preview-bytes";
import { cardTexts } from "../messages";
import { cardFamily, imageCardHeight, fileCardWidth } from "../model/cards";
import { drawnColor } from "../model/colors";
import { parseCanvas } from "../model/parse";
import type { Board, CanvasNode } from "../model/types";
import { useBoardActions } from "./board-context";

type Load<T> =
  | { readonly state: "loading" }
  | { readonly state: "ready"; readonly value: T }
  | { readonly state: "missing" };

/** Reads a source once per attempt; a newer attempt or an unmounted card drops older answers. */
function useSource<T>(read: () => Promise<T | null>, key: string): [Load<T>, () => void] {
  const [attempt, setAttempt] = useState(0);
  const [load, setLoad] = useState<Load<T>>({ state: "loading" });
  useEffect(() => {
    let live = true;
    setLoad({ state: "loading" });
    read().then(
      (value) => live && setLoad(value === null ? { state: "missing" } : { state: "ready", value }),
      () => live && setLoad({ state: "missing" }),
    );
    return () => {
      live = false;
    };
    // `read` is rebuilt every render; the key and the attempt say when to read again.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key, attempt]);
  return [load, () => setAttempt((n) => n + 1)];
}

function Missing({ retry }: { retry: () => void }) {
  return (
    <div className="board-preview__missing">
      <p>{cardTexts.missingSource}</p>
      <button type="button" className="button nodrag" onClick={retry}>
        {cardTexts.tryAgain}
      </button>
    </div>
  );
}

export function FilePreview({ card }: { card: CanvasNode }) {
  const actions = useBoardActions();
  const path = card.file ?? "";
  if (!actions.services.vaultOpen())
    return <p className="board-preview__note">{cardTexts.noVault}</p>;
  switch (cardFamily(path)) {
    case "image":
      return <ImagePreview card={card} path={path} />;
    case "pdf":
      return <PdfPreview path={path} />;
    case "canvas":
      return <BoardMiniature path={path} />;
    case "document":
      return <DocumentPreview path={path} />;
    case "file":
      return <p className="board-preview__note">{cardTexts.otherFile}</p>;
  }
}

/** A file over the preview limit is refused by its size; nothing of it was read. */
function TooLarge() {
  return <p className="board-preview__note">{previewTooLarge}</p>;
}

function ImagePreview({ card, path }: { card: CanvasNode; path: string }) {
  const actions = useBoardActions();
  const [load, retry] = useSource(() => actions.services.readBytes(path), path);
  const [url, setUrl] = useState<string | null>(null);
  useEffect(() => {
    if (load.state !== "ready" || load.value === "too-large") return;
    const type = path.toLowerCase().endsWith(".svg") ? "image/svg+xml" : "";
    const address = URL.createObjectURL(new Blob([load.value as BlobPart], { type }));
    setUrl(address);
    return () => URL.revokeObjectURL(address);
  }, [load, path]);
  if (load.state === "missing") return <Missing retry={retry} />;
  if (load.state === "ready" && load.value === "too-large") return <TooLarge />;
  if (url === null) return null;
  return (
    <img
      className="board-preview__image"
      src={url}
      alt={path}
      draggable={false}
      onLoad={(event) => {
        const image = event.currentTarget;
        actions.imageSize(
          card.id,
          fileCardWidth,
          imageCardHeight(image.naturalWidth, image.naturalHeight),
        );
      }}
    />
  );
}

/** Every page of the PDF at the card's width, drawn again shortly after the card is resized. */
function PdfPreview({ path }: { path: string }) {
  const actions = useBoardActions();
  const [load, retry] = useSource(() => actions.services.readBytes(path), path);
  const host = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const element = host.current;
    if (element === null || load.state !== "ready" || load.value === "too-large") return;
    return mountPdfPages(element, load.value, {
      classStem: "board-preview",
      canvasClass: "board-preview__canvas",
      pageLabel: (page) => cardTexts.pdfPage(page),
    });
  }, [load]);
  if (load.state === "missing") return <Missing retry={retry} />;
  if (load.state === "ready" && load.value === "too-large") return <TooLarge />;
  if (load.state === "loading") return <p className="board-preview__note">{pdfTexts.loading}</p>;
  return <div className="board-preview__pdf" ref={host} />;
}

async function readBoard(read: () => Promise<string>, path: string): Promise<Board | null> {
  const parsed = parseCanvas(await read(), path);
  return parsed.ok ? parsed.value.board : null;
}

/** A board drawn small: each card a rectangle in its colour, fitted into the card. */
function BoardMiniature({ path }: { path: string }) {
  const actions = useBoardActions();
  const [load, retry] = useSource(
    () => readBoard(() => actions.services.readText(path), path),
    path,
  );
  if (load.state === "missing") return <Missing retry={retry} />;
  if (load.state === "loading") return null;
  const nodes = load.value.nodes;
  const minX = Math.min(0, ...nodes.map((n) => n.x));
  const minY = Math.min(0, ...nodes.map((n) => n.y));
  const maxX = Math.max(1, ...nodes.map((n) => n.x + n.width));
  const maxY = Math.max(1, ...nodes.map((n) => n.y + n.height));
  return (
    <svg
      className="board-preview__miniature"
      role="img"
      aria-label={cardTexts.boardPreview(nodes.length)}
      viewBox={`${minX} ${minY} ${maxX - minX} ${maxY - minY}`}
      preserveAspectRatio="xMidYMid meet"
    >
      {nodes.map((n) => (
        <rect
          key={n.id}
          x={n.x}
          y={n.y}
          width={Math.max(1, n.width)}
          height={Math.max(1, n.height)}
          rx={8}
          fill={drawnColor(n.color) ?? "currentColor"}
          fillOpacity={n.type === "group" ? 0.08 : 0.25}
        />
      ))}
    </svg>
  );
}

function DocumentPreview({ path }: { path: string }) {
  const actions = useBoardActions();
  const [load, retry] = useSource(() => actions.services.readText(path), path);
  const host = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const element = host.current;
    if (element === null || load.state !== "ready") return;
    const page = renderReadingPreview(load.value);
    element.replaceChildren(page);
    return () => element.replaceChildren();
  }, [load]);
  if (load.state === "missing") return <Missing retry={retry} />;
  return <div className="board-preview__document" ref={host} />;
}
