// Importing this folder makes the surface draw Quarry blocks: a running session where the host
// offers one, the saved description in read-only views.

import { registerBlockRenderer, type BlockRenderer } from "../../editor/surface/block-kinds";
import { quarryTexts } from "../../quarry/messages";
import { quarryPlainReading } from "../../quarry/plain-reading";

export const quarryBlockRenderer: BlockRenderer = {
  kind: "quarry",
  title: () => quarryTexts.title,
  requires: ["renderQuarry"],
  render: (context) => {
    const render = context.host?.renderQuarry;
    if (context.readOnly || render === undefined) {
      return { dom: quarryPlainReading(context.block.source) };
    }
    return render(context);
  },
};

registerBlockRenderer(quarryBlockRenderer);
