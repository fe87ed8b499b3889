// The client of the Wisp model commands: one method per command, sending exactly the wire
// arguments and reading the answer back field by field. Every rejection leaves here as a
// WispModelFailure carrying the native sentence when there was one.

import type { Transport, Unsubscribe } from "../../vault/transport";
import type { WispRequest } from "../contract/request";
import { wispSettingsTexts } from "../messages";
import {
  readFailure,
  readModelList,
  readSettingsView,
  readStartedRun,
  readTestSentence,
  WispModelFailure,
  type KeyKept,
  type ModelRoute,
  type RouteSettings,
  type SettingsView,
  type StartedRun,
  type WispMode,
} from "./model-wire";

export const wispStreamEvent = "wisp://stream";

export interface SettingsInput {
  readonly mode: WispMode;
  readonly thisComputer: RouteSettings;
  readonly service: RouteSettings;
}

export class WispModelClient {
  constructor(private readonly transport: Transport) {}

  get available(): boolean {
    return this.transport.available;
  }

  private async call(command: string, args: Record<string, unknown>): Promise<unknown> {
    try {
      return await this.transport.invoke(command, args);
    } catch (reason) {
      throw readFailure(reason, wispSettingsTexts.commandFailed);
    }
  }

  async readSettings(): Promise<SettingsView> {
    return readSettingsView(await this.call("wisp_model_settings_read", {}));
  }

  async writeSettings(input: SettingsInput): Promise<SettingsView> {
    const { mode, thisComputer, service } = input;
    return readSettingsView(
      await this.call("wisp_model_settings_write", {
        mode,
        thisComputer: { address: thisComputer.address, model: thisComputer.model },
        service: { address: service.address, model: service.model },
      }),
    );
  }

  async writeKey(key: string, keep: Exclude<KeyKept, "none">): Promise<SettingsView> {
    return readSettingsView(await this.call("wisp_model_key_write", { key, keep }));
  }

  async clearKey(): Promise<SettingsView> {
    return readSettingsView(await this.call("wisp_model_key_clear", {}));
  }

  async listModels(route: ModelRoute, address: string): Promise<string[]> {
    return readModelList(await this.call("wisp_model_list", { route, address }));
  }

  /** The test's sentence ("<model> at <host> is ready."); a failure carries its own. */
  async test(route: ModelRoute, address: string, model: string): Promise<string> {
    const sentence = readTestSentence(
      await this.call("wisp_model_test", { route, address, model }),
    );
    if (sentence === null)
      throw new WispModelFailure("unreadable", wispSettingsTexts.commandFailed, false);
    return sentence;
  }

  /** Resolves once the run is under way; null when the answer does not name the run asked for. */
  async start(request: WispRequest): Promise<StartedRun | null> {
    return readStartedRun(await this.call("wisp_answer_start", { request }), request.runId);
  }

  async stop(runId: string): Promise<void> {
    await this.call("wisp_answer_stop", { runId });
  }

  onStream(handler: (payload: unknown) => void): Unsubscribe | Promise<Unsubscribe> {
    return this.transport.listen(wispStreamEvent, handler);
  }
}
