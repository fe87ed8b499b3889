// Texts of the Vault search panel and Quick open, kept in one place so code and tests share them.

export const searchTexts = {
  title: "Search the Vault",
  inputLabel: "Search text",
  placeholder: "Find in every document and board",
  close: "Close search",
  results: "Search results",
  noVault: "Open a Vault to search it.",
  typeMore: "Type to search every document and board in this Vault.",
  namesOnly: "Matching names only. Type three or more characters to search inside documents.",
  nothingFound: (query: string) => `Nothing in this Vault matches “${query}”.`,
  found: (hits: number, documents: number) =>
    `${hits} ${hits === 1 ? "match" : "matches"} in ${documents} ${documents === 1 ? "item" : "items"}`,
  indexing: (done: number, pending: number) =>
    `Reading your Vault for search: ${done.toLocaleString("en")} read, ${pending.toLocaleString("en")} to go. Results may be incomplete.`,
  indexingStarted: "Reading your Vault for search. Results may be incomplete.",
  rebuilt: "The search index was damaged and is being rebuilt from your Vault.",
  line: (line: number) => `Line ${line}`,
  inName: "In the name",
  privateMatch: "Private",
  failed: "Search is unavailable right now. Your Vault is unaffected.",
} as const;

export const quickOpenTexts = {
  title: "Quick open",
  inputLabel: "Name of a document or folder",
  placeholder: "Type part of a name",
  results: "Matching documents and folders",
  close: "Close quick open",
  noVault: "Open a Vault to find its documents.",
  nothingFound: "No document or folder has that name.",
  reading: "The Vault is still being read.",
  recent: "Recent",
  folder: "Folder",
} as const;

/** The keys that open the two, in the editor's notation ("Mod" is Ctrl, or Command on Apple). */
export const searchShortcuts = {
  search: "Mod-Shift-f",
  quickOpen: "Mod-p",
} as const;
