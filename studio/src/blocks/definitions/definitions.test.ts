import { describe, expect, it } from "vitest";
import { calloutDefinition, codeDefinition, tableDefinition } from "./index";
import { definitionTexts } from "./messages";

const definitions = [calloutDefinition, codeDefinition, tableDefinition] as const;

describe("the structured block definitions", () => {
  it.each([
    [
      calloutDefinition,
      "callout",
      "Callout",
      "tavo.callout-block",
      "An ordinary Markdown blockquote, readable anywhere",
      false,
      65536,
      4,
    ],
    [
      codeDefinition,
      "code",
      "Code",
      "tavo.code-block",
      "A standard fenced code block, readable anywhere",
      "deterministic",
      524288,
      1,
    ],
    [
      tableDefinition,
      "table",
      "Table",
      "tavo.table-block",
      "A GFM table, readable anywhere",
      false,
      262144,
      1,
    ],
  ] as const)(
    "%#: %s",
    (definition, kind, label, schemaId, fallback, run, maxSourceBytes, maxDepth) => {
      expect(definition).toMatchObject({ kind, label, schemaId, schemaVersion: 1, fallback });
      expect(definition.capabilities).toEqual({
        run,
        network: false,
        vault: false,
        activeContent: false,
      });
      expect(definition.limits).toEqual({ maxSourceBytes, maxDepth });
    },
  );

  const text = [
    "# Notes",
    "",
    "> [!note] Title",
    "> body",
    "",
    "```js",
    "let a = 1;",
    "```",
    "",
    '<!--tavo:table {"title":"T"}-->',
    "| a |",
    "|---|",
  ].join("\n");

  it.each([
    [calloutDefinition, "body", "> [!note] Title\n> body"],
    [codeDefinition, "let a", "```js\nlet a = 1;\n```"],
    [tableDefinition, "| a", '<!--tavo:table {"title":"T"}-->\n| a |\n|---|'],
  ] as const)("%#: locates its block", (definition, inside, source) => {
    const range = definition.locate(text, text.indexOf(inside));
    expect(range && text.slice(range.from, range.to)).toBe(source);
    expect(definition.locate(text, 2)).toBeNull();
  });

  it("gives each block's words as plain text", () => {
    const plain = (definition: (typeof definitions)[number], source: string) => {
      const parsed = definition.parse(source);
      if (!parsed.ok) throw new Error(parsed.error);
      return (definition.toPlainText as (value: unknown) => string)(parsed.value);
    };
    expect(plain(calloutDefinition, "> [!tip]\n> **Mind** it")).toBe("Tip\n**Mind** it");
    expect(plain(codeDefinition, "```js\na\nb\n```")).toBe("a\nb");
    expect(plain(tableDefinition, "| a | b |\n|---|---|\n| 1 \\| 2 | 3 |")).toBe(
      "Table\na\tb\n1 | 2\t3",
    );
  });

  it("refuses a source larger than its limit and keeps it as text", () => {
    const big = `> [!note]\n${"> words words words\n".repeat(4000)}`;
    expect(calloutDefinition.parse(big)).toEqual({ ok: false, error: definitionTexts.tooLarge });
    expect(codeDefinition.parse(`\`\`\`js\n${"x".repeat(1000)}\n\`\`\``).ok).toBe(true);
  });

  it("validates code by its language", () => {
    const parsed = codeDefinition.parse("```cobol\nDISPLAY 'HI'.\n```");
    if (!parsed.ok) throw new Error(parsed.error);
    expect(codeDefinition.validate(parsed.value)).toEqual([
      {
        severity: "warning",
        message:
          'TAVO has no highlighting for "cobol". The code is kept exactly as written and stays editable.',
      },
    ]);
  });
});
