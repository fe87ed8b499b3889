// The table widget's icons, as SVG, drawn once when the block's module loads.

import {
  ChartColumn,
  ChevronDown,
  Columns3,
  EllipsisVertical,
  Funnel,
  GripVertical,
  RotateCcw,
  Rows3,
  Settings2,
  type LucideIcon,
} from "lucide-react";
import { widgetIconSet } from "../../editor/widgets/icons";

const drawings = {
  grip: GripVertical,
  rowOptions: EllipsisVertical,
  columnOptions: ChevronDown,
  addRow: Rows3,
  addColumn: Columns3,
  filter: Funnel,
  restore: RotateCcw,
  chart: ChartColumn,
  settings: Settings2,
} satisfies Record<string, LucideIcon>;

export type TableIconName = keyof typeof drawings;

export const tableIcon = widgetIconSet(drawings);
