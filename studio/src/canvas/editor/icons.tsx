// The board's icons, drawn as SVG; the buttons around them carry the names.

import {
  CircleHelp,
  Copy,
  FileText,
  Image,
  ListChecks,
  Maximize,
  Palette,
  Redo2,
  Settings2,
  StickyNote,
  Trash2,
  Undo2,
  X,
  type LucideIcon,
} from "lucide-react";

const drawings = {
  note: StickyNote,
  checklist: ListChecks,
  document: FileText,
  media: Image,
  fit: Maximize,
  undo: Undo2,
  redo: Redo2,
  color: Palette,
  settings: Settings2,
  help: CircleHelp,
  duplicate: Copy,
  remove: Trash2,
  close: X,
} satisfies Record<string, LucideIcon>;

export type BoardIconName = keyof typeof drawings;

export function BoardIcon({ name }: { name: BoardIconName }) {
  const Drawing = drawings[name];
  return <Drawing aria-hidden="true" focusable="false" size={16} strokeWidth={1.75} />;
}
