import { describe, expect, it } from "vitest";
import type { SyncCommandHost, SyncCommandState } from "../commands/window-command-host";
import { commandsOn } from "../commands/registry";
import { commandById } from "../commands/test-states";
import { stateOf } from "../commands/test-states";
import { syncCommandTexts } from "./messages";

function host(state: SyncCommandState, ran: string[]): SyncCommandHost {
  return {
    state,
    now: () => ran.push("now"),
    pause: () => ran.push("pause"),
    resume: () => ran.push("resume"),
  };
}

describe("the sync entries of the registry", () => {
  it("are offered in the Advanced Toolbar", () => {
    const ids = commandsOn("advanced").map((command) => command.id);
    expect(ids).toEqual(expect.arrayContaining(["sync.now", "sync.pause", "sync.resume"]));
  });

  it.each([
    ["unset", [syncCommandTexts.notSetUp, syncCommandTexts.notSetUp, syncCommandTexts.notSetUp]],
    [
      "off",
      [syncCommandTexts.notRunning, syncCommandTexts.notRunning, syncCommandTexts.notRunning],
    ],
    ["running", [null, null, syncCommandTexts.notPaused]],
    ["paused", [null, syncCommandTexts.alreadyPaused, null]],
  ] as const)("when sync is %s they say why not, or run", (state, refusals) => {
    const ran: string[] = [];
    const environment = { state: stateOf("Text‸"), host: { sync: host(state, ran) } };
    const ids = ["sync.now", "sync.pause", "sync.resume"];
    ids.forEach((id, index) => {
      const command = commandById(id)!;
      const status = command.evaluate(environment);
      const refusal = refusals[index];
      if (refusal === null) {
        expect(status, id).toEqual({ status: "available" });
        command.execute?.({ ...environment, view: null, dispatch: () => undefined });
      } else {
        expect(status, id).toEqual({ status: "disabled", reason: refusal });
      }
    });
    expect(ran).toEqual(
      refusals.flatMap((r, i) => (r === null ? [["now", "pause", "resume"][i]] : [])),
    );
  });
});
