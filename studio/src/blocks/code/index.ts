// Importing this folder makes the surface draw fenced code blocks with their run control. The
// runtimes register themselves here; each loads its engine only when a block first runs.

import { registerBlockRenderer } from "../../editor/surface/block-kinds";
import "../../runners/mermaid/register";
import { codeBlockRenderer } from "./code-block";

registerBlockRenderer(codeBlockRenderer);

export { codeBlockRenderer };
