// The code block's own icons as SVG, drawn once when this module loads and copied for every block
// that shows them.

import { BarChart3, ClipboardCopy, Eraser, Play, Square, Table } from "lucide-react";
import { widgetIconSet } from "../../editor/widgets/icons";

const drawings = {
  run: Play,
  stop: Square,
  copyOutput: ClipboardCopy,
  clear: Eraser,
  table: Table,
  chart: BarChart3,
};

export type CodeIconName = keyof typeof drawings;

export const codeIcon = widgetIconSet(drawings, 14);
