// Importing this folder makes the surface draw fenced code blocks with their run control. The
// runtimes register themselves here; each loads its engine only when a block first runs.

import { registerBlockRenderer } from "../../editor/surface/block-kinds";
import "../../runners/javascript/register";
import "../../runners/mermaid/register";
import "../../runners/python/register";
import "../../runners/sql/register";
import "../../runners/typescript/register";
import { codeBlockRenderer } from "./code-block";

registerBlockRenderer(codeBlockRenderer);

export { codeBlockRenderer };
