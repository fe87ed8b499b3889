// Importing this module makes the writing surface draw `tavo-wisp` blocks: a plain reading of the
// thread where the document cannot be edited, and the conversation (from the host) where it can.

import { registerBlockRenderer, type BlockRenderer } from "../../../editor/surface/block-kinds";
import { wispSurfaceTexts as texts } from "../../messages";
import { wispReading } from "./wisp-reading";
import "../wisp-surfaces.css";

export const wispBlockRenderer: BlockRenderer = {
  kind: "wisp",
  title: () => texts.blockTitle,
  requires: ["renderWisp"],
  render(context) {
    const renderWisp = context.host?.renderWisp;
    if (context.readOnly || renderWisp === undefined)
      return { dom: wispReading(context.block.source) };
    return renderWisp(context);
  },
};

registerBlockRenderer(wispBlockRenderer);
