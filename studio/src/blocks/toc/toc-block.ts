// The table of contents block: the headings of its document as links that jump to them. The
// surface draws the block's frame and header; this draws the list.

import type {
  BlockRenderContext,
  BlockRenderer,
  RenderedBlock,
} from "../../editor/surface/block-kinds";
import { tocTexts } from "./messages";
import { tocEntries } from "./toc-entries";
import "./toc.css";

export function renderToc(context: BlockRenderContext): RenderedBlock {
  const dom = document.createElement("nav");
  dom.className = "toc-block";
  dom.setAttribute("aria-label", tocTexts.title);
  const entries = tocEntries(context.documentText(), context.block.from);
  if (entries.length === 0) {
    const empty = document.createElement("p");
    empty.className = "toc-block__empty";
    empty.textContent = tocTexts.empty;
    dom.append(empty);
    return { dom };
  }
  const list = document.createElement("ol");
  list.className = "toc-block__list";
  const shallowest = Math.min(...entries.map((entry) => entry.level));
  for (const entry of entries) {
    const item = document.createElement("li");
    item.className = "toc-block__item";
    item.dataset["level"] = String(entry.level - shallowest + 1);
    const link = document.createElement("a");
    link.className = "toc-block__link";
    link.href = `#${entry.line}`;
    link.textContent = entry.text;
    link.addEventListener("click", (event) => {
      event.preventDefault();
      context.revealOffset(entry.from);
    });
    item.append(link);
    list.append(item);
  }
  dom.append(list);
  return { dom };
}

export const tocBlockRenderer: BlockRenderer = {
  kind: "toc",
  title: () => tocTexts.title,
  render: renderToc,
};
