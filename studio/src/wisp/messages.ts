// Every text Wisp shows the writer, kept in one place so the surfaces, the asking flow and the
// tests share them exactly.

import type { ErrorCode } from "./contract/errors";
import type { ModelRoute } from "./model/model-wire";

export const wispTexts = {
  untitledConversation: "Untitled conversation",
  notSaved:
    "This conversation is not being saved. It is here while the Studio is open, but TAVO could not write it to your Vault.",
  noLongerSaved:
    "This conversation is no longer being saved. It stays here while the Studio is open, and what was already written is safe in the Vault it came from.",
  notKept:
    "This conversation is not being kept. It is here while it is open, and it will not be in your Vault afterwards.",
  writtenInAdvance:
    "Wisp's replies in this build are written in advance, not a language model's. TAVO has not connected one yet, so nothing you write here is sent anywhere.",
  writtenInAdvanceBlock: "Replies are written in advance. Nothing you write here is sent anywhere.",
  writtenInAdvanceMark: " · written in advance",
  stale:
    "A document this answer was using changed while Wisp was answering, so the answer may not describe your Vault as it is now. You can ask again.",
  vaultChanged:
    "Wisp stopped answering this: the Vault its sources came from is no longer the one that is open. Nothing from it was used here, and you can ask again.",
  stopped: "You stopped this answer.",
  stoppedBeforeStart: "You stopped this answer before it started.",
  interruptedReading: "This answer did not finish. You can ask again.",
  interruptedBeforeStart:
    "TAVO closed before this answer began. It did not finish, and you can ask again.",
  stopAnswering: "Stop answering",
  newConversation: "New conversation",
  addSource: "Add a source",
  nothingLeftToAdd: "Nothing left to add.",
  openVaultToAddSource: "Open a Vault to add a source",
  stillBeingConfirmed: "— still being confirmed",
  usingNothing: "Wisp is using nothing from your Vault.",
  suggestedQuestions: [
    "Help me think through this idea",
    "Suggest next steps",
    "Summarize this document",
    "Ask a question",
  ],
} as const;

/** "Remove <name>": the label of an attached source's remove button. */
export function removeSourceLabel(name: string): string {
  return `Remove ${name}`;
}

/** Names joined the way a sentence lists them: "a", "a and b", "a, b and c". */
export function joinNames(names: readonly string[]): string {
  if (names.length <= 1) return names[0] ?? "";
  return `${names.slice(0, -1).join(", ")} and ${names[names.length - 1]}`;
}

/** Why a question was not answered: sources it could not use. */
export function unusableSourcesText(names: readonly string[]): string {
  const what = names.length > 1 ? "them" : "it";
  return `Wisp has not answered. It could not use ${joinNames(names)}, and asking from less than you authorised is your decision, not TAVO's. Fix or remove ${what}, then ask again.`;
}

/** Why attaching sources failed. */
export function unconfirmedSourcesText(names: readonly string[]): string {
  const what = names.length > 1 ? "they were" : "it was";
  return `Wisp could not confirm ${joinNames(names)}, so ${what} not added. You can try again.`;
}

const nothingToAnswerWith = "Wisp has nothing to answer with yet. Your writing is unaffected.";
const unreachable = "Wisp could not be reached just now. You can ask again.";
const tooLong = "That took too long, so Wisp stopped. You can ask again.";
const wentWrong = "Something went wrong on Wisp's side. Your writing is unaffected.";

const failureSentences: Record<ErrorCode, string> = {
  no_eligible_route: nothingToAnswerWith,
  unsupported_route_class: nothingToAnswerWith,
  unsupported_output_schema: nothingToAnswerWith,
  route_unavailable: unreachable,
  provider_transient: unreachable,
  provider_timeout: tooLong,
  deadline_exceeded: tooLong,
  provider_rejected: "Wisp declined to answer that one.",
  interrupted:
    "The answer stopped partway, so Wisp is not showing it as finished. You can ask again.",
  oversize_request: "That message is too long to send. Shorten it and ask again.",
  invalid_request: wentWrong,
  schema_violation: wentWrong,
  internal: wentWrong,
};

/** The sentence a failed answer shows for its error code. */
export function failureSentence(code: ErrorCode): string {
  return failureSentences[code];
}

/** The local responder's fixed lines. */
export const responderLines = {
  openings: [
    "There's something alive in that. Let's find where it actually starts.",
    "Good — that's a real thought, not a finished one. Which is where the work is.",
    "I can see the shape of it. What's underneath is more interesting than what's on top.",
    "That's worth staying with. Most people move on too fast from exactly this.",
  ],
  hesitation: "Read what you just wrote back to yourself. Notice which word you hesitated on.",
  questions: [
    "What would change if the opposite were true?",
    "Which part of that would you defend hardest — and why that part?",
    "Say it again in one sentence, without any of the safe words.",
    "What's the version of this you haven't written down because it felt too obvious?",
    "Who would disagree with you, and what would they be right about?",
  ],
} as const;

/** A selection handed over from the editor: "<document> (line <n>)" or "(lines <a>–<b>)". */
export function excerptName(document: string, fromLine: number, toLine: number): string {
  return fromLine === toLine
    ? `${document} (line ${fromLine})`
    : `${document} (lines ${fromLine}–${toLine})`;
}

/** Labels of the Wisp surfaces: the tab, the right panel and the block. */
export const wispSurfaceTexts = {
  conversationLabel: "Wisp conversation",
  you: "You",
  wisp: "Wisp",
  thinking: "Wisp is thinking…",
  composerLabel: "Ask Wisp",
  composerPlaceholder: "Ask Wisp anything about your writing",
  send: "Send",
  sources: "Sources",
  suggestions: "Suggested questions",
  blockTitle: "Wisp",
  emptyBlock: "Nothing has been asked here yet.",
} as const;

/** Where a model's answers come from, shown beside the sources that will be sent. */
export function answersFromText(model: string, route: ModelRoute, host: string): string {
  return route === "this_computer"
    ? `Answers come from ${model} on this computer`
    : `Answers come from ${model} at ${host}`;
}

/** The Wisp section of Settings. */
export const wispSettingsTexts = {
  intro:
    "Choose where Wisp's answers come from. Nothing is sent anywhere until you choose a model.",
  routeLabel: "Answers come from",
  routes: {
    written_in_advance: "Answers written in advance",
    this_computer: "A model on this computer",
    service: "A model service",
  },
  routeDetails: {
    written_in_advance: "Fixed lines composed here. Nothing you write is sent anywhere.",
    this_computer:
      "A model server running on this computer, such as llama.cpp or Ollama. Your questions and the sources you attach go to it and nowhere else.",
    service:
      "A chat-completions service on the internet. Your questions and the sources you attach are sent to it.",
  },
  address: "Address",
  thisComputerAddressDetail: "An address on this computer, for example http://127.0.0.1:11434",
  serviceAddressDetail: "The service's https:// address, for example https://api.example.com",
  model: "Model",
  chooseModel: "Choose a model",
  refreshModels: "Refresh the list of models",
  listingModels: "Asking for the list of models…",
  noModelsListed: "The server listed no models. Type the model's name instead.",
  apiKey: "API key",
  keyKeptKeyring:
    "A key for this address is kept in the desktop's keyring. Type a new one to replace it.",
  keyKeptThisRun: "A key for this address is kept for this run only. Type a new one to replace it.",
  keyNone: "No key is kept for this address. It is kept in the desktop's keyring when you save.",
  keyForSavedAddress: "A key belongs to the address it was entered for; save this address first.",
  keepForThisRun: "Keep for this run only",
  forgetKey: "Forget key",
  test: "Test",
  testing: "Testing…",
  save: "Save",
  saving: "Saving…",
  saved: "Saved. Wisp answers from this choice now.",
  loading: "Reading the Wisp settings…",
  unavailable: "Wisp can use a model only inside the TAVO desktop program.",
  commandFailed: "TAVO could not reach its Wisp settings just now. Try again.",
} as const;
