import { describe, expect, it } from "vitest";
import type { RunLanguage } from "./languages";
import type { RunResult } from "./run-result";
import { measureRunnersOn, median, type RunnerBenchPage } from "./runners-bench";

/**
 * A page whose clock moves only by the durations given: each round trip takes the next entry of
 * `trips`, each run of a language the next entry of its list.
 */
function scriptedPage(
  trips: number[],
  runs: Partial<Record<RunLanguage, (number | string)[]>>,
): { page: RunnerBenchPage; order: string[] } {
  let clock = 0;
  const order: string[] = [];
  const page: RunnerBenchPage = {
    now: () => clock,
    available: (language) => runs[language] !== undefined,
    roundTrip: async () => {
      order.push("trip");
      clock += trips.shift() ?? 0;
    },
    run: async (language): Promise<RunResult> => {
      order.push(language);
      const next = runs[language]?.shift() ?? 0;
      if (typeof next === "string") return { kind: "error", text: next };
      clock += next;
      return { kind: "text", text: "1" };
    },
  };
  return { page, order };
}

describe("measuring runners against an empty worker", () => {
  it("sets the cold run and the median warm run against the median round trip", async () => {
    // Unmeasured first trip 50; then trips 10, 12, 8 around the cold run 400 and warm runs 30, 20.
    const { page, order } = scriptedPage([50, 10, 12, 8], { sql: [400, 30, 20] });
    const measures = await measureRunnersOn(page, 2, [{ language: "sql", source: "SELECT 1" }]);
    expect(measures).toEqual([
      {
        language: "sql",
        status: "measured",
        samples: 2,
        roundTripMedianMs: 10,
        coldMs: 400,
        warmMedianMs: 25,
        coldRatio: 40,
        warmRatio: 2.5,
      },
    ]);
    expect(order).toEqual(["trip", "trip", "sql", "trip", "sql", "trip", "sql"]);
  });

  it("reports a language without a runtime as not available and one that fails with its error", async () => {
    const { page, order } = scriptedPage([], { sql: [5, "no such table: t"] });
    const measures = await measureRunnersOn(page, 3);
    expect(measures).toEqual([
      { language: "javascript", status: "not available" },
      { language: "sql", status: "failed", error: "no such table: t" },
      { language: "python", status: "not available" },
    ]);
    expect(order.filter((entry) => entry !== "trip")).toEqual(["sql", "sql"]);
  });
});

describe("median", () => {
  it.each<[number[], number]>([
    [[3, 1, 2], 2],
    [[4, 1, 3, 2], 2.5],
    [[7], 7],
    [[], Number.NaN],
  ])("of %o is %d", (values, expected) => {
    expect(median(values)).toEqual(expected);
  });
});
