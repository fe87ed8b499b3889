// The media block's preview card: the file's name and, for images, video, audio and PDF files in
// the Vault, the file itself, with full-screen viewing, download, opening in its app and the
// image's description. Vault files are read through the host as temporary object addresses that
// are released when the block goes; images on the web are loaded only when the writer asks,
// without a referrer. Other documents (office files, archives) show their card.

import type {
  BlockRenderContext,
  BlockRenderer,
  RenderedBlock,
} from "../../editor/surface/block-kinds";
import { resolvedMediaBlob } from "../../editor/surface/media-host";
import type { MediaResolution } from "../../editor/surface/surface-host";
import { widgetIcon } from "../../editor/widgets/icons";
import { mediaIcon, type MediaIconName } from "./media-icons";
import { isWebTarget, mediaTarget, withAltText, type MediaTarget } from "./media-target";
import { mediaTexts } from "./messages";
import "./media.css";
import { linkTargetExtension } from "../../vault/file-extension";

function note(text: string): HTMLElement {
  const p = document.createElement("p");
  p.className = "media-block__note";
  p.textContent = text;
  return p;
}

function actionButton(label: string, icon: MediaIconName, onClick: () => void): HTMLButtonElement {
  const button = document.createElement("button");
  button.type = "button";
  button.className = "media-block__action";
  button.title = label;
  button.setAttribute("aria-label", label);
  button.dataset.action = icon;
  button.append(mediaIcon(icon));
  button.addEventListener("click", (event) => {
    event.preventDefault();
    onClick();
  });
  return button;
}

/** An image, or a player for video and audio; the referrer policy is set before the address. */
function mediaElement(media: MediaTarget, url: string, noReferrer = false): HTMLElement {
  if (media.form === "video" || media.form === "audio") {
    const player = document.createElement(media.form);
    player.controls = true;
    player.preload = "metadata";
    player.setAttribute("aria-label", media.text || media.name);
    player.src = url;
    return player;
  }
  const image = document.createElement("img");
  if (noReferrer) image.referrerPolicy = "no-referrer";
  image.alt = media.text;
  image.src = url;
  image.addEventListener("error", () => image.replaceWith(note(mediaTexts.unavailable)));
  return image;
}

interface Card {
  readonly dom: HTMLElement;
  readonly preview: HTMLElement;
  readonly actions: HTMLElement;
  readonly status: HTMLElement;
}

function card(media: MediaTarget): Card {
  const dom = document.createElement("figure");
  dom.className = "media-block";
  dom.dataset.form = media.form;
  const preview = document.createElement("div");
  preview.className = "media-block__preview";
  const caption = document.createElement("figcaption");
  caption.className = "media-block__caption";
  const name = document.createElement("span");
  name.className = "media-block__name";
  name.textContent = media.name;
  caption.append(widgetIcon("file"), name);
  if (media.text !== "" && media.text !== media.name) {
    const label = document.createElement("span");
    label.className = "media-block__label";
    label.textContent = media.text;
    caption.append(label);
  }
  const actions = document.createElement("div");
  actions.className = "media-block__actions";
  actions.setAttribute("role", "group");
  actions.setAttribute("aria-label", mediaTexts.actions);
  caption.append(actions);
  const status = document.createElement("p");
  status.className = "media-block__status";
  status.setAttribute("role", "status");
  status.hidden = true;
  dom.append(preview, caption, status);
  return { dom, preview, actions, status };
}

function say(status: HTMLElement, text: string): void {
  status.textContent = text;
  status.hidden = text === "";
}

/** Full-screen viewing of what the preview shows; where the web view refuses, nothing changes. */
function addFullScreen(parts: Card, media: MediaTarget, shown: HTMLElement): void {
  if (typeof shown.requestFullscreen !== "function") return;
  parts.actions.prepend(
    actionButton(mediaTexts.fullScreen(media.name), "fullScreen", () => {
      void shown.requestFullscreen().catch(() => undefined);
    }),
  );
}

function addDownload(parts: Card, media: MediaTarget, url: string): void {
  parts.actions.append(
    actionButton(mediaTexts.download, "download", () => {
      const link = document.createElement("a");
      link.href = url;
      link.download = media.name;
      link.rel = "noopener";
      link.click();
    }),
  );
}

function addOpen(parts: Card, context: BlockRenderContext, media: MediaTarget): void {
  const open = context.host?.openMedia;
  if (open === undefined) return;
  parts.actions.append(
    actionButton(mediaTexts.open, "open", () => {
      say(parts.status, "");
      void open(media.target).then(
        (result) => say(parts.status, result.ok ? "" : result.message),
        () => say(parts.status, mediaTexts.unavailable),
      );
    }),
  );
}

/** The image's description, and, where the document can be edited, a field to change it. */
function addDetails(parts: Card, context: BlockRenderContext, media: MediaTarget): void {
  const panel = document.createElement("div");
  panel.className = "media-block__details";
  panel.hidden = true;
  panel.id = `media-details-${context.block.from}-${Math.random().toString(36).slice(2)}`;
  const label = document.createElement("label");
  label.className = "media-block__alt";
  const caption = document.createElement("span");
  caption.textContent = mediaTexts.altText;
  const field = document.createElement("input");
  field.type = "text";
  field.value = media.text;
  field.placeholder = mediaTexts.altHint;
  field.readOnly = context.readOnly;
  label.append(caption, field);
  const hint = note(mediaTexts.altHint);
  hint.classList.add("media-block__alt-hint");
  hint.hidden = media.text.trim() !== "";
  panel.append(label, hint);
  const commit = () => {
    if (context.readOnly || field.value === media.text) return;
    const next = withAltText(context.block.source, field.value);
    if (next !== null) context.replaceSource(next);
  };
  field.addEventListener("input", () => {
    hint.hidden = field.value.trim() !== "";
  });
  field.addEventListener("change", commit);
  field.addEventListener("keydown", (event) => {
    if (event.key === "Enter") {
      event.preventDefault();
      commit();
    } else if (event.key === "Escape") {
      field.value = media.text;
      hint.hidden = media.text.trim() !== "";
    }
  });
  const toggle = actionButton(mediaTexts.details, "details", () => {
    panel.hidden = !panel.hidden;
    toggle.setAttribute("aria-expanded", String(!panel.hidden));
    if (!panel.hidden) field.focus();
  });
  toggle.setAttribute("aria-expanded", "false");
  toggle.setAttribute("aria-controls", panel.id);
  parts.actions.append(toggle);
  parts.dom.append(panel);
}

function webImage(parts: Card, media: MediaTarget): void {
  const load = document.createElement("button");
  load.type = "button";
  load.className = "media-block__load";
  load.textContent = mediaTexts.clickToLoad;
  load.addEventListener("click", () => {
    const image = mediaElement(media, media.target, true);
    load.replaceWith(image);
    addFullScreen(parts, media, image);
  });
  parts.preview.append(load);
}

/** The first page of a PDF, drawn by the PDF engine, which loads with the first one shown. */
/** The first page of the PDF, at most 560 pixels wide, by the Studio's one PDF page view. */
async function pdfFirstPage(
  bytes: Promise<Uint8Array | null>,
  preview: HTMLElement,
  signal: AbortSignal,
): Promise<void> {
  const pdf = await import("../../pdf");
  if (signal.aborted) return;
  const unmount = pdf.mountPdfPages(preview, bytes, {
    pages: "first",
    maxWidth: 560,
    classStem: "media-block-pdf",
    canvasClass: "media-block__page",
  });
  signal.addEventListener("abort", unmount, { once: true });
}

/** The bytes behind a resolved address (read from memory: the page policy refuses fetching it). */
async function bytesOf(url: string): Promise<Uint8Array | null> {
  const blob = resolvedMediaBlob(url);
  if (blob === null) return null;
  try {
    return new Uint8Array(await blob.arrayBuffer());
  } catch {
    return null;
  }
}

export function renderMedia(context: BlockRenderContext): RenderedBlock {
  const media = mediaTarget(context.block.source);
  if (media === null) throw new Error("This block is not a single image or media link");
  const parts = card(media);
  const { dom, preview } = parts;
  const isPdf = linkTargetExtension(media.target) === "pdf";
  if (media.isImage) addDetails(parts, context, media);
  if (isWebTarget(media.target)) {
    if (media.form === "image" && !isPdf) webImage(parts, media);
    return { dom };
  }
  addOpen(parts, context, media);
  if (media.form === "document" && !isPdf) return { dom };
  if (isPdf) dom.dataset.preview = "pdf";
  const resolve = context.host?.resolveMedia;
  if (resolve === undefined) {
    preview.append(note(mediaTexts.openVault));
    return { dom };
  }
  const stop = new AbortController();
  let release: (() => void) | null = null;
  preview.append(note(mediaTexts.loading));
  const show = (result: MediaResolution) => {
    if (result.status !== "resolved") {
      if (stop.signal.aborted) return;
      const text =
        result.status === "no-vault"
          ? mediaTexts.openVault
          : result.status === "too-large"
            ? mediaTexts.tooLarge
            : mediaTexts.unavailable;
      preview.replaceChildren(note(text));
      return;
    }
    if (stop.signal.aborted) return result.release();
    release = result.release;
    addDownload(parts, media, result.url);
    if (isPdf) {
      void pdfFirstPage(bytesOf(result.url), preview, stop.signal).catch(() => {
        if (!stop.signal.aborted) preview.replaceChildren(note(mediaTexts.unavailable));
      });
      return;
    }
    const shown = mediaElement(media, result.url);
    preview.replaceChildren(shown);
    if (media.form !== "audio") addFullScreen(parts, media, shown);
  };
  resolve(media.target).then(show, () => show({ status: "failed" }));
  return {
    dom,
    destroy: () => {
      stop.abort();
      release?.();
    },
  };
}

export const mediaBlockRenderer: BlockRenderer = {
  kind: "media",
  title: (block) => mediaTarget(block.source)?.name ?? mediaTexts.title,
  render: renderMedia,
};
