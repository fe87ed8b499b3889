// Importing this folder makes the surface draw tables.

import { registerBlockRenderer } from "../../editor/surface/block-kinds";
import { tableBlockRenderer } from "./table-block";

registerBlockRenderer(tableBlockRenderer);

export { tableBlockRenderer };
