// Importing this folder makes the surface draw table of contents blocks.

import { registerBlockRenderer } from "../../editor/surface/block-kinds";
import { tocBlockRenderer } from "./toc-block";

registerBlockRenderer(tocBlockRenderer);

export { tocBlockRenderer };
