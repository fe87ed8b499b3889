// The icons of the Studio's frame, drawn as SVG: a text character as an icon shows an empty box
// wherever the system's fonts lack that glyph. Each icon is imported by name, so the bundle holds
// only the icons listed here. The drawing is decoration; the button around it carries the name.

import {
  ChevronDown,
  ChevronLeft,
  ChevronRight,
  Columns2PlusRight,
  Gem,
  History,
  House,
  LayoutDashboard,
  Library,
  Minus,
  Palette,
  PanelLeftClose,
  PanelLeftOpen,
  PanelRightClose,
  PanelRightOpen,
  PenLine,
  Plus,
  Settings,
  Sparkles,
  Square,
  SquareX,
  X,
  type LucideIcon,
} from "lucide-react";

const drawings = {
  // The rail's destinations, named as the destinations are.
  home: House,
  editor: PenLine,
  canvas: LayoutDashboard,
  wisp: Sparkles,
  quarry: Gem,
  library: Library,
  history: History,
  // Rail tools.
  appearance: Palette,
  settings: Settings,
  // Window buttons.
  minimize: Minus,
  toggleSize: Square,
  close: X,
  // Panels, panes and tabs.
  showLeftPanel: PanelLeftOpen,
  hideLeftPanel: PanelLeftClose,
  openRightPanel: PanelRightOpen,
  closeRightPanel: PanelRightClose,
  addPane: Columns2PlusRight,
  closePane: SquareX,
  scrollLeft: ChevronLeft,
  scrollRight: ChevronRight,
  // Menus and trees.
  create: Plus,
  expand: ChevronRight,
  collapse: ChevronDown,
  menu: ChevronDown,
} satisfies Record<string, LucideIcon>;

export type IconName = keyof typeof drawings;

/**
 * One icon in the current text colour. Its size comes from the style sheet (`--icon-size` on the
 * icon or an ancestor), so every place that shows icons sizes them alike; 16 pixels otherwise.
 */
export function Icon({ name, className }: { name: IconName; className?: string }) {
  const Drawing = drawings[name];
  return (
    <Drawing
      className={className === undefined ? "icon" : `icon ${className}`}
      data-icon={name}
      size={16}
      strokeWidth={1.75}
      aria-hidden="true"
      focusable="false"
    />
  );
}
