// The callout types the editor knows: token, aliases, label and what each is for. The first five
// are the core types the commands insert and the widget draws with their own icons; the others
// are recognised when typed.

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

/** The core types, in the order the commands offer them. */
export const coreCalloutTypes = calloutTypes.slice(0, 5);
