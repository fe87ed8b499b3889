// Importing this folder makes the surface draw chart blocks. The drawing engine and the editors
// load only when a chart is first drawn or edited.

import { registerBlockRenderer } from "../../editor/surface/block-kinds";
import { chartBlockRenderer } from "./chart-block";

registerBlockRenderer(chartBlockRenderer);

export { chartBlockRenderer };
