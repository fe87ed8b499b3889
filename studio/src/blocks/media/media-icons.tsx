// The media block's icons, as SVG, drawn once when the block's module loads.

import { Download, ExternalLink, Info, Maximize2, type LucideIcon } from "lucide-react";
import { widgetIconSet } from "../../editor/widgets/icons";

const drawings = {
  fullScreen: Maximize2,
  download: Download,
  open: ExternalLink,
  details: Info,
} satisfies Record<string, LucideIcon>;

export type MediaIconName = keyof typeof drawings;

export const mediaIcon = widgetIconSet(drawings);
