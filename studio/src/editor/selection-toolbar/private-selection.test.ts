import { describe, expect, it } from "vitest";
import { applied, selected } from "./edit-fixture";
import {
  planPrivateSelection,
  privacyMarkers,
  privateSelectionReasons,
  touchesPrivate,
} from "./private-selection";

describe("planPrivateSelection", () => {
  const { start: s, end: e, document: d } = privacyMarkers;
  const plan = (marked: string) => {
    const [text, from, to] = selected(marked);
    return { text, plan: planPrivateSelection(text, [{ from, to }]) };
  };

  it.each<[string, string]>([
    ["one [secret] here", `one ${s}[secret]${e} here`],
    [`${s}a${e} then [b]`, `${s}a${e} then ${s}[b]${e}`],
    // Inside one region: its boundary goes, the writing stays selected.
    [`x ${s}keep [this] quiet${e} y`, `x keep [this] quiet y`],
    [`x [${s}all${e}] y`, `x [all] y`],
  ])("%s", (marked, expected) => {
    const { text, plan: result } = plan(marked);
    expect(result.kind).toBe("edit");
    if (result.kind === "edit") {
      // Brackets in the expectation mark the selection; markers contain neither.
      expect(applied(text, result.edit)).toBe(expected);
    }
  });

  it.each<[string, string]>([
    ["[   ] blank", privateSelectionReasons.blank],
    [`a [b ${s}c${e} d ${s}e]${e}`, privateSelectionReasons.outsideRegion],
    [`reaches [out ${s}in]side${e}`, privateSelectionReasons.outsideRegion],
    [`[words] ${d}`, privateSelectionReasons.inherited],
    [`[words] ${s}open`, privateSelectionReasons.malformed],
    [`[words] <!--tavo:private:v2:start-->`, privateSelectionReasons.malformed],
    [`[words] ${e}`, privateSelectionReasons.malformed],
  ])("refuses %s", (marked, reason) => {
    expect(plan(marked).plan).toEqual({ kind: "refused", reason });
  });

  it("refuses several selections", () => {
    expect(
      planPrivateSelection("abc def", [
        { from: 0, to: 3 },
        { from: 4, to: 7 },
      ]),
    ).toEqual({
      kind: "refused",
      reason: privateSelectionReasons.several,
    });
  });

  it.each<[string, boolean]>([
    ["plain [words] only", false],
    [`a ${s}secret${e} [words]`, false],
    [`a ${s}sec[ret${e} wo]rds`, true],
    [`[words] ${d}`, true],
  ])("touchesPrivate %s", (marked, expected) => {
    const [text, from, to] = selected(marked);
    expect(touchesPrivate(text, from, to)).toBe(expected);
  });
});
