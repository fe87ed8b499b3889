// Importing this folder makes the surface draw images and media links as preview cards.

import { registerBlockRenderer } from "../../editor/surface/block-kinds";
import { mediaBlockRenderer } from "./media-block";

registerBlockRenderer(mediaBlockRenderer);

export { mediaBlockRenderer };
