// The preview in a file tab: the file read from the Vault and shown as what it is (PDF pages, an
// image, a player, text), or the reason it is not shown. Media bytes become a temporary object
// address that is released when the preview goes.

import { useEffect, useMemo, useState } from "react";
import type { PreviewBytes } from "../../vault/preview-bytes";
import { resourceTexts } from "../messages";
import { PdfPreview } from "./pdf-preview";
import { loadPreview, previewText, type PreviewLoad, type PreviewType } from "./preview-kinds";
import "./resource-previews.css";

export interface PreviewSource {
  readBytes(path: string): Promise<PreviewBytes>;
}

function useObjectUrl(bytes: Uint8Array, mediaType: string): string | null {
  const [url, setUrl] = useState<string | null>(null);
  useEffect(() => {
    const made = URL.createObjectURL(new Blob([bytes as BlobPart], { type: mediaType }));
    setUrl(made);
    return () => {
      URL.revokeObjectURL(made);
      setUrl(null);
    };
  }, [bytes, mediaType]);
  return url;
}

function MediaPreview({
  bytes,
  type,
  name,
}: {
  bytes: Uint8Array;
  type: PreviewType;
  name: string;
}) {
  const url = useObjectUrl(bytes, type.mediaType);
  const [failed, setFailed] = useState(false);
  // The file was read but the web view cannot show it (a codec it lacks): its app can.
  if (failed) return <p className="resource-preview__note">{resourceTexts.notPreviewed}</p>;
  if (url === null) return null;
  const fail = () => setFailed(true);
  if (type.kind === "video")
    return (
      <video
        className="resource-preview__video"
        src={url}
        controls
        preload="metadata"
        aria-label={resourceTexts.previewLabel(name)}
        onError={fail}
      />
    );
  if (type.kind === "audio")
    return (
      <audio
        className="resource-preview__audio"
        src={url}
        controls
        preload="metadata"
        aria-label={resourceTexts.previewLabel(name)}
        onError={fail}
      />
    );
  return <img className="resource-preview__image" src={url} alt={name} onError={fail} />;
}

function TextPreview({ bytes, name }: { bytes: Uint8Array; name: string }) {
  const text = useMemo(() => previewText(bytes), [bytes]);
  return (
    <pre
      className="resource-preview__text"
      tabIndex={0}
      role="region"
      aria-label={resourceTexts.previewLabel(name)}
    >
      {text}
    </pre>
  );
}

function Loaded({ load, name }: { load: PreviewLoad; name: string }) {
  switch (load.status) {
    case "not-previewed":
      return <p className="resource-preview__note">{resourceTexts.notPreviewed}</p>;
    case "too-large":
      return <p className="notice resource-preview__note">{resourceTexts.tooLarge}</p>;
    case "unreadable":
      return <p className="notice resource-preview__note">{resourceTexts.unreadable}</p>;
    case "ready":
      if (load.type.kind === "pdf")
        return <PdfPreview bytes={load.bytes} label={resourceTexts.previewLabel(name)} />;
      if (load.type.kind === "text") return <TextPreview bytes={load.bytes} name={name} />;
      return <MediaPreview bytes={load.bytes} type={load.type} name={name} />;
  }
}

/** Reads and shows `path`; a new path or Vault reads again, and a late answer is dropped. */
export function ResourcePreview({
  source,
  vaultId,
  path,
  name,
}: {
  source: PreviewSource;
  vaultId: string;
  path: string;
  name: string;
}) {
  const [shown, setShown] = useState<{ key: string; load: PreviewLoad } | null>(null);
  const key = `${vaultId}:${path}`;
  useEffect(() => {
    let live = true;
    void loadPreview(path, (file) => source.readBytes(file)).then((load) => {
      if (live) setShown({ key, load });
    });
    return () => {
      live = false;
    };
  }, [source, key, path]);
  return (
    <div
      className="resource-preview"
      data-status={shown?.key === key ? shown.load.status : "loading"}
    >
      {shown === null || shown.key !== key ? (
        <p className="resource-preview__note" role="status">
          {resourceTexts.loadingPreview}
        </p>
      ) : (
        <Loaded load={shown.load} name={name} />
      )}
    </div>
  );
}
