import { describe, expect, it } from "vitest";
import { chartDefinition } from "../definitions/chart-definition";

const text = [
  "Intro",
  "",
  "```tavo-chart",
  '{ "title": "Pages", "labels": ["Mon", "Tue"], "values": [3, 5], "extra": true }',
  "```",
  "",
].join("\n");

describe("the chart block definition", () => {
  it("locates, reads, flattens and writes back a chart block", () => {
    const range = chartDefinition.locate(text, text.indexOf("Pages"));
    expect(range).not.toBeNull();
    const source = text.slice(range!.from, range!.to);
    const parsed = chartDefinition.parse(source);
    if (!parsed.ok) throw new Error(parsed.error);
    expect(chartDefinition.validate(parsed.value)).toEqual([]);
    expect(chartDefinition.toPlainText(parsed.value)).toBe("Pages\nMon\t3\nTue\t5");
    const written = chartDefinition.serialise(parsed.value);
    expect(chartDefinition.parse(written)).toEqual(parsed);
    expect(written).toContain('  "extra": true');
  });

  it("reports every broken rule as an error", () => {
    const parsed = chartDefinition.parse(
      '```tavo-chart\n{ "values": [1, 2], "labels": ["a"] }\n```',
    );
    if (!parsed.ok) throw new Error(parsed.error);
    const diagnostics = chartDefinition.validate(parsed.value);
    expect(diagnostics.length).toBeGreaterThan(0);
    expect(diagnostics.every((d) => d.severity === "error")).toBe(true);
  });

  it("refuses a body that is not a JSON object", () => {
    expect(chartDefinition.parse("```tavo-chart\n[1]\n```").ok).toBe(false);
    expect(chartDefinition.locate("plain words", 2)).toBeNull();
  });
});
