// The math block's icons, as SVG, drawn once when the block's module loads.

import {
  Check,
  ChartLine,
  ClipboardCopy,
  Copy,
  Keyboard,
  Pencil,
  RefreshCw,
  SlidersHorizontal,
  Sparkles,
  Unlink,
  X,
  type LucideIcon,
} from "lucide-react";
import { widgetIconSet } from "../../editor/widgets/icons";

const drawings = {
  edit: Pencil,
  copyLatex: Copy,
  copyEquation: ClipboardCopy,
  plot: ChartLine,
  settings: SlidersHorizontal,
  refresh: RefreshCw,
  detach: Unlink,
  close: X,
  accept: Check,
  keyboard: Keyboard,
  suggestion: Sparkles,
} satisfies Record<string, LucideIcon>;

export type MathIconName = keyof typeof drawings;

export const mathIcon = widgetIconSet(drawings);
