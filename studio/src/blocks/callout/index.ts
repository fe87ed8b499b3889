// Importing this folder makes the surface draw callouts.

import { registerBlockRenderer } from "../../editor/surface/block-kinds";
import { calloutBlockRenderer } from "./callout-block";

registerBlockRenderer(calloutBlockRenderer);

export { calloutBlockRenderer };
