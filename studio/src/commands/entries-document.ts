// The entries that act on the document as a whole or reach beyond it: the assistants, Private,
// find, the TAVO and data blocks, review and export, and the views.

import { insertTemplate, type BlockTemplate } from "./block-insert";
import { availableIf, defineCommand } from "./define";
import { reasons } from "./messages";
import {
  documentPrivacyRefusal,
  isPrivateDocument,
  selectionIsPrivate,
  selectionPrivacyRefusal,
  toggleDocumentPrivacy,
  toggleSelectionPrivacy,
} from "./privacy";
import type { CommandCategory, EditorCommand } from "./types";
import { setViewMode, viewModeField, type ViewMode } from "../editor/surface/view-mode";

const wisp = defineCommand({
  id: "invoke.wisp",
  label: "Wisp",
  description: "Open Wisp without attaching document text",
  category: "tavo",
  kind: "configure",
  scope: "document",
  keywords: ["ask", "wisp", "intelligence"],
  surfaces: { advanced: { order: 90 } },
  missing: ({ host }) => (host.openWisp === undefined ? reasons.wispUnavailable : null),
  act: ({ host }) => host.openWisp?.(),
});

const quarry = defineCommand({
  id: "invoke.quarry",
  label: "Quarry",
  description: "Open Quarry without attaching document text",
  category: "tavo",
  kind: "configure",
  scope: "document",
  keywords: ["quarry"],
  surfaces: { advanced: { order: 91 } },
  missing: ({ host }) => (host.openQuarry === undefined ? reasons.quarryUnavailable : null),
  act: ({ host }) => host.openQuarry?.(),
});

const notConnected = [
  { id: "invoke.thinking", label: "Thinking", keywords: ["thinking", "think", "reason"] },
  { id: "invoke.search", label: "Web Search", keywords: ["search", "web"] },
].map(({ id, label, keywords }) =>
  defineCommand({
    id,
    label,
    description: `Open ${label.toLowerCase()}`,
    category: "tavo",
    kind: "configure",
    scope: "selection",
    keywords,
    surfaces: { advanced: { order: 91 } },
    missing: () => reasons.notConnected(label),
  }),
);

const privateDocument = defineCommand({
  id: "private.document",
  label: "Private document",
  description: "Exclude this document from TAVO Intelligence",
  category: "document",
  kind: "toggle",
  scope: "document",
  keywords: ["private", "privacy", "exclude", "intelligence"],
  surfaces: { advanced: { order: 5 } },
  toolGroup: "privacy",
  check: ({ state }) => availableIf(documentPrivacyRefusal(state), isPrivateDocument(state)),
  edit: toggleDocumentPrivacy,
});

const privateSelection = defineCommand({
  id: "private.selection",
  label: "Private selection",
  description: "Make this selection Private, or remove Private from its entire explicit region",
  category: "review",
  kind: "toggle",
  scope: "selection",
  keywords: ["private", "privacy", "hide", "exclude"],
  surfaces: { mini: { order: 4 }, advanced: { order: 6 } },
  toolGroup: "privacy",
  check: ({ state }) => {
    const refusal = selectionPrivacyRefusal(state);
    return availableIf(refusal, refusal === null ? selectionIsPrivate(state) : undefined);
  },
  edit: toggleSelectionPrivacy,
});

const find = defineCommand({
  id: "document.find",
  label: "Find in document",
  description: "Find text in this document",
  category: "document",
  kind: "configure",
  scope: "document",
  keywords: ["find", "search", "locate"],
  surfaces: { advanced: { order: 1 } },
  shortcut: "Mod-f",
  readOnlyAllowed: true,
  missing: ({ host }) => (host.openFind === undefined ? reasons.notInThisEditor : null),
  act: ({ view, host }) => {
    if (view !== null) host.openFind?.(view);
  },
});

const blockInserts: {
  id: string;
  label: string;
  category: CommandCategory;
  template: BlockTemplate | null;
}[] = [
  { id: "scientific.math", label: "Math & Science", category: "scientific", template: "math" },
  { id: "tavo.wisp", label: "Wisp Block", category: "tavo", template: "wisp" },
  { id: "tavo.quarry", label: "Quarry Block", category: "tavo", template: "quarry" },
  { id: "data.chart", label: "Chart", category: "data", template: "chart" },
  {
    id: "structure.contents",
    label: "Table of Contents Block",
    category: "structure",
    template: "contents",
  },
  { id: "structure.divider", label: "Divider", category: "structure", template: "divider" },
  { id: "tavo.canvas", label: "Canvas Overview", category: "tavo", template: null },
];

const toolGroups = {
  "scientific.math": "math",
  "tavo.wisp": "ai",
  "tavo.quarry": "ai",
  "data.chart": "chart",
  "structure.contents": "structure",
  "structure.divider": "structure",
  "tavo.canvas": "structure",
} as const;

const blocks = blockInserts.map(({ id, label, category, template }) =>
  defineCommand({
    id,
    label,
    description: `Insert ${label.toLowerCase()}`,
    category,
    kind: "insert",
    scope: "block",
    keywords: [label.toLowerCase()],
    surfaces: { advanced: { order: 100 }, slash: { order: 100, group: "blocks" } },
    toolGroup: toolGroups[id as keyof typeof toolGroups],
    blockedInCode: true,
    ...(template === null
      ? { missing: () => reasons.canvasNotConnected }
      : { edit: (state) => insertTemplate(state, template) }),
  }),
);

const comment = defineCommand({
  id: "review.comment",
  label: "Comment",
  description: "Attach a comment to the selection",
  category: "review",
  kind: "configure",
  scope: "selection",
  keywords: ["comment", "review", "note"],
  surfaces: { main: { order: 50, group: "review" } },
  missing: () => reasons.comments,
});

const exportDocument = defineCommand({
  id: "document.export",
  label: "Export",
  description: "Export this document",
  category: "document",
  kind: "export",
  scope: "document",
  keywords: ["export", "save as", "output"],
  surfaces: { main: { order: 60, group: "output" } },
  missing: () => reasons.exports,
});

const views: { mode: ViewMode; label: string; description: string; key: string }[] = [
  { mode: "continuous", label: "Continuous", description: "One continuous sheet", key: "c" },
  { mode: "page", label: "Page", description: "A4-style pages with visual breaks", key: "p" },
  { mode: "reading", label: "Reading", description: "Reading view", key: "r" },
  { mode: "source", label: "Source", description: "Canonical Markdown source", key: "s" },
];

const viewCommands = views.map(({ mode, label, description, key }, index) =>
  defineCommand({
    id: `view.${mode}`,
    label,
    description,
    category: "view",
    kind: "toggle",
    scope: "document",
    keywords: ["view", mode],
    surfaces: { main: { order: 70 + index, group: "view" } },
    shortcut: `Mod-Alt-${key}`,
    readOnlyAllowed: true,
    check: ({ state }) => ({
      status: "available",
      active: (state.field(viewModeField, false) ?? "continuous") === mode,
    }),
    act: ({ dispatch }) => dispatch({ effects: setViewMode.of(mode) }),
  }),
);

const focus = defineCommand({
  id: "view.focus",
  label: "Total Focus",
  description: "Hide Studio chrome around the document",
  category: "view",
  kind: "toggle",
  scope: "document",
  keywords: ["focus", "distraction", "zen"],
  surfaces: {},
  readOnlyAllowed: true,
  missing: ({ host }) => (host.focusLayout === undefined ? reasons.noFocusLayout : null),
  check: ({ host }) => ({ status: "available", active: host.focusLayout?.isTotalFocus() ?? false }),
  act: ({ host }) => host.focusLayout?.toggle(),
});

/** The entries listed before the writing commands. */
export const documentCommands: readonly EditorCommand[] = [
  wisp,
  quarry,
  ...notConnected,
  privateDocument,
  privateSelection,
  find,
  ...blocks,
];

/** The entries listed after the writing commands. */
export const reviewAndViewCommands: readonly EditorCommand[] = [
  comment,
  exportDocument,
  ...viewCommands,
  focus,
];
