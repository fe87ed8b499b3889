// A Quarry block in a read-only view: its description as plain text, or the source's problem.

import { readQuarryBlock } from "./block-source";
import { quarryBlockTexts } from "./messages";

export function quarryPlainReading(source: string): HTMLElement {
  const dom = document.createElement("p");
  dom.className = "quarry-block quarry-block--reading";
  const block = readQuarryBlock(source);
  dom.textContent =
    block === null
      ? quarryBlockTexts.invalidSource
      : (block.description ?? block.start.item?.title ?? quarryBlockTexts.nothingSaved);
  return dom;
}
