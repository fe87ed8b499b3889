// The route Wisp answers through, for the whole window: read from the Wisp model settings when
// the desktop program is there, taken again whenever those settings change, and the local
// responder when the route is "written in advance" or there is no program to ask.

import { Observable } from "../../shell/observable";
import { desktopTransport } from "../../vault/bridge";
import type { AnswerPort, AnswerSource } from "../responder/answer-port";
import { LocalResponder } from "../responder/local-responder";
import { ModelAnswerer, type ModelChoice } from "../responder/model-answerer";
import { WispModelClient } from "./model-client";
import { hostOf, isModelName, type SettingsView } from "./model-wire";

/** The model the settings choose, or null for the local responder. */
export function modelChoice(view: SettingsView): ModelChoice | null {
  if (view.mode === "written_in_advance") return null;
  const chosen = view.mode === "this_computer" ? view.thisComputer : view.service;
  // Saved settings always name a model for their route; a file that does not answers locally.
  if (!isModelName(chosen.model)) return null;
  return { route: view.mode, model: chosen.model, host: hostOf(chosen.address) };
}

function sameChoice(a: ModelChoice | null, b: ModelChoice | null): boolean {
  if (a === null || b === null) return a === b;
  return a.route === b.route && a.model === b.model && a.host === b.host;
}

export class WispRoute extends Observable<AnswerPort> implements AnswerSource {
  private view: SettingsView | null = null;
  private choice: ModelChoice | null = null;
  /** Moves on every adoption, so a reading that started earlier cannot undo a later one. */
  private generation = 0;
  private firstRead: Promise<void>;

  constructor(
    /** Null where there is no desktop program to ask. */
    readonly client: WispModelClient | null,
    private readonly local: AnswerPort = new LocalResponder(),
  ) {
    super(local);
    this.firstRead = this.refresh();
  }

  /** The settings last read or saved; null before the first reading or without the program. */
  get settings(): SettingsView | null {
    return this.view;
  }

  ready(): Promise<void> {
    return this.firstRead;
  }

  /** Reads the settings again; a failed reading keeps the route as it was. */
  async refresh(): Promise<void> {
    const client = this.client;
    if (client === null || !client.available) return;
    const generation = this.generation;
    try {
      const view = await client.readSettings();
      if (generation === this.generation) this.adopt(view);
    } catch {
      // The route stays what it was; the next change of the settings reads them again.
    }
  }

  /** The settings as the model commands answered them, after a write. */
  adopt(view: SettingsView): void {
    this.generation += 1;
    this.view = view;
    const choice = this.client === null ? null : modelChoice(view);
    if (sameChoice(choice, this.choice)) return;
    this.choice = choice;
    this.set(
      choice === null || this.client === null ? this.local : new ModelAnswerer(this.client, choice),
    );
  }
}

let windowRoute: WispRoute | null = null;

/** The window's route, made (and its settings first read) the first time Wisp needs it. */
export function wispRoute(): WispRoute {
  if (windowRoute === null) {
    const transport = desktopTransport();
    windowRoute = new WispRoute(transport.available ? new WispModelClient(transport) : null);
  }
  return windowRoute;
}
