// Texts of the editor toolbar, kept in one place so code and tests share them.

import type { ViewMode } from "../surface/view-mode";

export const toolbarTexts = {
  label: "Editor toolbar",
  bold: "Bold",
  italic: "Italic",
  link: "Link",
  find: "Find in document",
  views: "Views",
  blockStyle: "Block style",
  more: "More tools",
  totalFocus: "Total Focus",
  readOnly: "This view is read-only",
} as const;

/** The view commands' labels and descriptions. */
export const viewTexts: Record<ViewMode, { label: string; description: string }> = {
  continuous: { label: "Continuous", description: "One continuous sheet" },
  page: { label: "Page", description: "A4-style pages with visual breaks" },
  reading: { label: "Reading", description: "Reading view" },
  source: { label: "Source", description: "Canonical Markdown source" },
};
