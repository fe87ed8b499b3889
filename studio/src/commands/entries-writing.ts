// The entries that shape the writing itself: block style, emphasis, links, lists, callouts, code,
// tables and media.

import { coreCalloutTypes } from "../editor/scan/callout-types";
import { caretBlockLevel, setBlockStyle } from "./block-style";
import { insertCallout, insertCodeBlock, insertTemplate } from "./block-insert";
import { available, availableIf, caretInFencedCode, defineCommand, disabled } from "./define";
import { emphasisActive, linkSelection, toggleEmphasis } from "./inline-marks";
import {
  caretListType,
  indentItems,
  indentRefusal,
  outdentItems,
  outdentRefusal,
  toggleList,
} from "./lists";
import { reasons } from "./messages";
import type { CommandEnvironment, EditorCommand } from "./types";
import type { ListType } from "./markdown-lines";

const paragraph = defineCommand({
  id: "text.paragraph",
  label: "Paragraph",
  description: "Make this block ordinary body text",
  category: "text",
  kind: "immediate",
  scope: "block",
  keywords: ["paragraph", "body", "text", "normal"],
  surfaces: { main: { order: 10, group: "block-style" }, slash: { order: 10, group: "text" } },
  toolGroup: "text",
  shortcut: "Mod-Alt-0",
  blockedInCode: true,
  check: ({ state }) => ({ status: "available", active: caretBlockLevel(state) === 0 }),
  edit: (state) => setBlockStyle(state, 0),
});

const headings = [1, 2, 3, 4, 5, 6].map((level) =>
  defineCommand({
    id: `text.heading.${level}`,
    label: `Heading ${level}`,
    description: `Make this block a level ${level} heading`,
    category: "text",
    kind: "immediate",
    scope: "block",
    keywords: ["heading", "title", `h${level}`],
    surfaces: {
      ...(level <= 3 ? { main: { order: 10 + level, group: "block-style" as const } } : {}),
      slash: { order: 10 + level, group: "text" },
    },
    toolGroup: "headings",
    shortcut: `Mod-Alt-${level}`,
    blockedInCode: true,
    check: ({ state }) => ({ status: "available", active: caretBlockLevel(state) === level }),
    edit: (state) => setBlockStyle(state, level),
  }),
);

const bold = defineCommand({
  id: "text.bold",
  label: "Bold",
  description: "Emphasise the selection strongly",
  category: "text",
  kind: "toggle",
  scope: "selection",
  keywords: ["bold", "strong", "emphasis"],
  surfaces: {
    main: { order: 20, group: "inline" },
    slash: { order: 20, group: "text" },
    mini: { order: 1 },
  },
  toolGroup: "text",
  shortcut: "Mod-b",
  blockedInCode: true,
  check: ({ state }) => ({ status: "available", active: emphasisActive(state, "**") }),
  edit: (state) => toggleEmphasis(state, "**"),
});

const italic = defineCommand({
  id: "text.italic",
  label: "Italic",
  description: "Emphasise the selection",
  category: "text",
  kind: "toggle",
  scope: "selection",
  keywords: ["italic", "emphasis", "oblique"],
  surfaces: {
    main: { order: 21, group: "inline" },
    slash: { order: 21, group: "text" },
    mini: { order: 2 },
  },
  toolGroup: "text",
  shortcut: "Mod-i",
  blockedInCode: true,
  check: ({ state }) => ({ status: "available", active: emphasisActive(state, "*") }),
  edit: (state) => toggleEmphasis(state, "*"),
});

const link = defineCommand({
  id: "link.url",
  label: "Link",
  description: "Link the selection, or edit the link at the caret",
  category: "references",
  kind: "configure",
  scope: "selection",
  keywords: ["link", "url", "href", "hyperlink"],
  surfaces: {
    main: { order: 30, group: "link" },
    slash: { order: 40, group: "references" },
    mini: { order: 3 },
  },
  toolGroup: "text",
  shortcut: "Mod-k",
  blockedInCode: true,
  edit: linkSelection,
});

const listKinds: {
  type: ListType;
  label: string;
  what: string;
  keywords: string[];
  order: number;
  key: string;
}[] = [
  {
    type: "bullet",
    label: "Bulleted list",
    what: "bulleted list",
    keywords: ["list", "bullet", "unordered"],
    order: 0,
    key: "8",
  },
  {
    type: "numbered",
    label: "Numbered list",
    what: "numbered list",
    keywords: ["list", "numbered", "ordered"],
    order: 1,
    key: "7",
  },
  {
    type: "task",
    label: "Task list",
    what: "task list",
    keywords: ["list", "task", "todo", "checkbox"],
    order: 2,
    key: "9",
  },
];

const listToggles = listKinds.map(({ type, label, what, keywords, order, key }) =>
  defineCommand({
    id: `list.${type}`,
    label,
    description: `Turn the selected blocks into a ${what}`,
    category: "structure",
    kind: "toggle",
    scope: "block",
    keywords,
    surfaces: {
      main: { order: 40 + order, group: "lists" },
      slash: { order: 30 + order, group: "structure" },
    },
    toolGroup: "lists",
    shortcut: `Mod-Shift-${key}`,
    blockedInCode: true,
    check: ({ state }) => ({ status: "available", active: caretListType(state) === type }),
    edit: (state) => toggleList(state, type),
  }),
);

const indent = defineCommand({
  id: "list.indent",
  label: "Increase indent",
  description: "Nest the selected list items one level deeper",
  category: "structure",
  kind: "immediate",
  scope: "block",
  keywords: ["indent", "nest", "list"],
  surfaces: {
    main: { order: 43, group: "lists", overflow: true },
    slash: { order: 33, group: "structure" },
  },
  toolGroup: "lists",
  shortcut: "Mod-]",
  check: ({ state }) => availableIf(indentRefusal(state)),
  edit: indentItems,
});

const outdent = defineCommand({
  id: "list.outdent",
  label: "Decrease indent",
  description: "Lift the selected list items one level",
  category: "structure",
  kind: "immediate",
  scope: "block",
  keywords: ["outdent", "unindent", "list"],
  surfaces: {
    main: { order: 44, group: "lists", overflow: true },
    slash: { order: 34, group: "structure" },
  },
  toolGroup: "lists",
  shortcut: "Mod-[",
  check: ({ state }) => availableIf(outdentRefusal(state)),
  edit: outdentItems,
});

const callouts = coreCalloutTypes.map(({ token, label, description, aliases }, index) =>
  defineCommand({
    id: `structure.callout.${token}`,
    label,
    description,
    category: "structure",
    kind: "insert",
    scope: "block",
    keywords: ["callout", "admonition", "aside", token, ...aliases],
    surfaces: { slash: { order: 60 + index, group: "blocks" } },
    toolGroup: "callouts",
    blockedInCode: true,
    edit: (state) => insertCallout(state, token),
  }),
);

const codeBlock = defineCommand({
  id: "code.block",
  label: "Code block",
  description: "Insert a fenced code block",
  category: "blocks",
  kind: "insert",
  scope: "caret",
  keywords: ["code", "fence", "snippet", "program", "syntax"],
  surfaces: { main: { order: 48, group: "insert" }, slash: { order: 70, group: "blocks" } },
  toolGroup: "code",
  check: ({ state }) =>
    caretInFencedCode(state) ? disabled(reasons.alreadyInCodeBlock) : available,
  edit: insertCodeBlock,
});

const table = defineCommand({
  id: "data.table-basic",
  label: "Table",
  description: "Insert a Markdown table",
  category: "data",
  kind: "insert",
  scope: "caret",
  keywords: ["table"],
  surfaces: { main: { order: 47, group: "insert" }, slash: { order: 80, group: "data" } },
  toolGroup: "table",
  blockedInCode: true,
  edit: (state) => insertTemplate(state, "table"),
});

function insertionMissing({ host }: CommandEnvironment): string | null {
  return host.openInsertion === undefined ? reasons.notInThisEditor : null;
}

const image = defineCommand({
  id: "media.image",
  label: "Image",
  description: "Insert an image with a description",
  category: "media",
  kind: "configure",
  scope: "caret",
  keywords: ["image"],
  surfaces: { main: { order: 45, group: "insert" }, slash: { order: 50, group: "media" } },
  toolGroup: "media",
  blockedInCode: true,
  missing: insertionMissing,
  act: ({ view, host }) => {
    if (view !== null) host.openInsertion?.(view, "image");
  },
});

const file = defineCommand({
  id: "media.file",
  label: "File",
  description: "Link a file the reader can open",
  category: "media",
  kind: "configure",
  scope: "caret",
  keywords: ["file"],
  surfaces: { main: { order: 46, group: "insert" }, slash: { order: 51, group: "media" } },
  toolGroup: "file",
  blockedInCode: true,
  missing: insertionMissing,
  act: ({ view, host }) => {
    if (view !== null) host.openInsertion?.(view, "file");
  },
});

const insertMore = defineCommand({
  id: "insert.more",
  label: "More to insert",
  description: "Citations, charts, diagrams and TAVO blocks",
  category: "blocks",
  kind: "insert",
  scope: "caret",
  keywords: ["more", "insert"],
  surfaces: {},
  missing: () => reasons.moreToInsert,
});

export const writingCommands: readonly EditorCommand[] = [
  paragraph,
  ...headings,
  bold,
  italic,
  link,
  ...listToggles,
  indent,
  outdent,
  ...callouts,
  codeBlock,
  table,
  image,
  file,
  insertMore,
];
