import { describe, expect, it } from "vitest";
import { createImmediateConsent, type ConsentAllRequest } from "./consent";
import {
  isOpenableLink,
  openExternalLink,
  readPlatformLine,
  readUpdateStatus,
  UpdateService,
  updateStatusText,
} from "./native-services";
import { answerExitRequest } from "./window-exit";

describe("the platform line", () => {
  it("shows name, version, system and architecture", async () => {
    const line = await readPlatformLine(async () => ({
      appName: "TAVO",
      appVersion: "0.1.0",
      os: "linux",
      arch: "x86_64",
    }));
    expect(line).toEqual({ text: "TAVO 0.1.0 · linux · x86_64", version: "0.1.0" });
  });

  it("falls back to the built-in version when the call fails", async () => {
    const line = await readPlatformLine(async () => Promise.reject("no bridge"));
    expect(line).toEqual({
      text: "This is the build installed on this computer.",
      version: "0.1.0",
    });
  });
});

describe("links for the browser", () => {
  it.each([
    ["https://example.com/a", true],
    ["http://example.com", true],
    ["mailto:ada@example.com", false],
    ["ftp://example.com", false],
    ["https://ada@example.com", false],
    ["https://ada:pw@example.com", false],
    ["not a url", false],
  ])("%s may open: %s", (url, ok) => {
    expect(isOpenableLink(url)).toBe(ok);
  });

  it("says the browser could not be opened when the command fails", async () => {
    const calls: unknown[] = [];
    expect(
      await openExternalLink(async (_c, args) => calls.push(args), "https://example.com"),
    ).toBeNull();
    expect(calls).toEqual([{ url: "https://example.com" }]);
    expect(
      await openExternalLink(
        async () => Promise.reject("Your browser could not be opened."),
        "https://x.org",
      ),
    ).toBe("Your browser could not be opened.");
  });
});

describe("updates", () => {
  it("reads this build's fixed answer as not offered", () => {
    const status = readUpdateStatus({
      state: "unavailable",
      currentVersion: "0.1.0",
      problem: "notOffered",
      message: "This build of TAVO does not receive updates.",
    });
    expect(updateStatusText(status)).toBe(
      "TAVO 0.1 is a private beta and new builds are sent to you directly. Nothing was contacted, and your Vault and your writing are unaffected.",
    );
  });

  it.each([
    [
      { state: "available", currentVersion: "0.1.0", version: "0.2.0", notes: null },
      "TAVO 0.2.0 is available",
    ],
    [{ state: "available", currentVersion: "0.1.0" }, "TAVO could not reach the update service."],
    [{ state: "sideways" }, "TAVO could not reach the update service."],
    ["text", "TAVO could not reach the update service."],
  ])("reads %j as %s", (value, text) => {
    expect(updateStatusText(readUpdateStatus(value))).toBe(text);
  });

  it("builds its own unreachable status when the check fails", async () => {
    const service = new UpdateService(async () => Promise.reject(new Error("gone")));
    await service.check();
    expect(service.getSnapshot().status).toMatchObject({
      state: "unavailable",
      problem: "unreachable",
    });
    expect(service.getSnapshot().checking).toBe(false);
  });

  it("refuses to install while work is unsaved, and shows the install's own refusal otherwise", async () => {
    const calls: string[] = [];
    const call = async (command: string) => {
      calls.push(command);
      throw "This build of TAVO does not receive updates.";
    };
    const unsaved = new UpdateService(call, async () => false);
    await unsaved.install();
    expect(unsaved.getSnapshot().message).toBe(
      "Some work has not been saved yet, so TAVO did not install the update. Try again in a moment.",
    );
    expect(calls).toEqual([]);
    const saved = new UpdateService(call, async () => true);
    await saved.install();
    expect(calls).toEqual(["updates_install"]);
    expect(saved.getSnapshot().message).toBe("This build of TAVO does not receive updates.");
  });
});

describe("answering the exit request", () => {
  it("confirms the exit at once when nothing needs protecting", async () => {
    const inert: boolean[] = [];
    let confirmed = 0;
    answerExitRequest({
      consent: createImmediateConsent,
      confirmExit: async () => confirmed++,
      setInert: (value) => inert.push(value),
    });
    await Promise.resolve();
    expect(confirmed).toBe(1);
    expect(inert).toEqual([true]);
  });

  it("restores the page and releases the editors when the confirmation fails", async () => {
    const inert: boolean[] = [];
    let released = 0;
    let request: ConsentAllRequest | undefined;
    answerExitRequest({
      consent: () => ({
        request() {},
        requestAll: (r) => (request = r),
        release: () => released++,
      }),
      confirmExit: async () => Promise.reject("refused"),
      setInert: (value) => inert.push(value),
    });
    expect(request?.title).toBe("Close TAVO");
    request?.commit();
    await new Promise((r) => setTimeout(r, 0));
    expect(inert).toEqual([true, false]);
    expect(released).toBe(1);
  });
});
