// The media block's preview card: the file's name and, for images, video and audio in the Vault,
// the file itself. Vault files are read through the host; images on the web are loaded only when
// the writer asks, without a referrer. Documents (PDF, office files) show their card.

import type {
  BlockRenderContext,
  BlockRenderer,
  RenderedBlock,
} from "../../editor/surface/block-kinds";
import type { MediaResolution } from "../../editor/surface/surface-host";
import { widgetIcon } from "../../editor/widgets/icons";
import { isWebTarget, mediaTarget, type MediaTarget } from "./media-target";
import { mediaTexts } from "./messages";
import "./media.css";

function note(text: string): HTMLElement {
  const p = document.createElement("p");
  p.className = "media-block__note";
  p.textContent = text;
  return p;
}

function mediaElement(media: MediaTarget, url: string): HTMLElement {
  if (media.form === "video" || media.form === "audio") {
    const player = document.createElement(media.form);
    player.controls = true;
    player.preload = "metadata";
    player.src = url;
    return player;
  }
  const image = document.createElement("img");
  image.alt = media.text;
  image.src = url;
  image.addEventListener("error", () => image.replaceWith(note(mediaTexts.unavailable)));
  return image;
}

function card(media: MediaTarget): { dom: HTMLElement; preview: HTMLElement } {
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
  dom.append(preview, caption);
  return { dom, preview };
}

export function renderMedia(context: BlockRenderContext): RenderedBlock {
  const media = mediaTarget(context.block.source);
  if (media === null) throw new Error("This block is not a single image or media link");
  const { dom, preview } = card(media);
  if (media.form === "document") return { dom };
  if (isWebTarget(media.target)) {
    if (media.form !== "image") return { dom };
    const load = document.createElement("button");
    load.type = "button";
    load.className = "media-block__load";
    load.textContent = mediaTexts.clickToLoad;
    load.addEventListener("click", () => {
      const image = mediaElement(media, media.target);
      image.setAttribute("referrerpolicy", "no-referrer");
      load.replaceWith(image);
    });
    preview.append(load);
    return { dom };
  }
  const resolve = context.host?.resolveMedia;
  if (resolve === undefined) {
    preview.append(note(mediaTexts.openVault));
    return { dom };
  }
  let gone = false;
  let release: (() => void) | null = null;
  preview.append(note(mediaTexts.loading));
  const show = (result: MediaResolution) => {
    if (result.status === "resolved") {
      if (gone) return result.release();
      release = result.release;
      preview.replaceChildren(mediaElement(media, result.url));
    } else if (!gone) {
      const text = result.status === "no-vault" ? mediaTexts.openVault : mediaTexts.unavailable;
      preview.replaceChildren(note(text));
    }
  };
  resolve(media.target).then(show, () => show({ status: "failed" }));
  return {
    dom,
    destroy: () => {
      gone = true;
      release?.();
    },
  };
}

export const mediaBlockRenderer: BlockRenderer = {
  kind: "media",
  title: (block) => mediaTarget(block.source)?.name ?? mediaTexts.title,
  render: renderMedia,
};
