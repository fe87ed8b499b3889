// Importing this folder makes the surface draw display math.

import { registerBlockRenderer } from "../../editor/surface/block-kinds";
import { mathBlockRenderer } from "./math-block";

registerBlockRenderer(mathBlockRenderer);

export { mathBlockRenderer };
