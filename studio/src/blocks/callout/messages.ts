// Texts of callout blocks, kept in one place so code and tests share them.

export const calloutTexts = {
  emptyQuote: "An empty blockquote is not a callout",
  noMarker: "This blockquote carries no [!type] marker",
  editText: "Edit callout text",
} as const;

/** The warning for a callout token TAVO does not know. */
export function unknownCalloutTypeWarning(token: string): string {
  return `TAVO does not know the callout type "${token}". It is kept exactly as written and shown as a note.`;
}

/** The known callout types: token, aliases, label and what each is for. */
export const calloutTypes = [
  { token: "note", aliases: [], label: "Note", description: "A neutral contextual note" },
  { token: "tip", aliases: ["hint"], label: "Tip", description: "A practical recommendation" },
  {
    token: "important",
    aliases: [],
    label: "Important",
    description: "Information requiring attention",
  },
  {
    token: "warning",
    aliases: ["caution", "attention"],
    label: "Warning",
    description: "A risk or a caution",
  },
  {
    token: "quote",
    aliases: ["cite"],
    label: "Quote",
    description: "An attributed quotation or excerpt",
  },
  {
    token: "abstract",
    aliases: ["summary", "tldr"],
    label: "Abstract",
    description: "A summary or abstract",
  },
  { token: "info", aliases: [], label: "Info", description: "Factual information" },
  { token: "todo", aliases: [], label: "To do", description: "An action to complete" },
  {
    token: "success",
    aliases: ["check", "done"],
    label: "Success",
    description: "A completed or successful outcome",
  },
  {
    token: "question",
    aliases: ["help", "faq"],
    label: "Question",
    description: "A question or help item",
  },
  {
    token: "failure",
    aliases: ["fail", "missing"],
    label: "Failure",
    description: "A failed or absent result",
  },
  { token: "danger", aliases: ["error"], label: "Danger", description: "A severe risk or error" },
  { token: "bug", aliases: [], label: "Bug", description: "A defect or unexpected behaviour" },
  { token: "example", aliases: [], label: "Example", description: "A worked example" },
] as const;

export type CalloutType = (typeof calloutTypes)[number]["token"];
