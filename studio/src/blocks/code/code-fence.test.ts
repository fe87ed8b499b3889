import { describe, expect, it } from "vitest";
import {
  codeFenceTexts,
  languageWarning,
  parseCodeFence,
  serialiseCodeFence,
  unknownLanguageWarning,
  withBody,
  withLanguage,
} from "./code-fence";

function parsed(source: string) {
  const result = parseCodeFence(source);
  if (!result.ok) throw new Error(result.error);
  return result.fence;
}

describe("reading a fenced code block", () => {
  it.each([
    ["```js\nlet a = 1;\n```", { character: "`", length: 3, language: "js", info: "js" }],
    ['~~~~ python  title="x"\nprint()\n~~~~', { character: "~", length: 4, language: "python" }],
    ["   ```\nplain\n```", { indent: "   ", language: "", closed: true }],
    ["```sql\nselect 1", { closed: false, body: ["select 1"] }],
  ])("%j", (source, expected) => {
    expect(parsed(source)).toMatchObject(expected);
  });

  it("closes only on a fence of the same character at least as long", () => {
    const fence = parsed("````md\n```\n~~~~\n````\nafter");
    expect(fence.body).toEqual(["```", "~~~~"]);
    expect(fence.closed).toBe(true);
  });

  it.each([
    ["", codeFenceTexts.emptyBlock],
    ["  \n ", codeFenceTexts.emptyBlock],
    ["``not a fence", codeFenceTexts.notFenced],
    ["    ```indented four", codeFenceTexts.notFenced],
    ["```js`x`\nbody\n```", codeFenceTexts.notFenced],
  ])("refuses %j", (source, error) => {
    expect(parseCodeFence(source)).toEqual({ ok: false, error });
  });
});

describe("writing a fenced code block back", () => {
  it.each([
    "```js\nlet a = 1;\n```",
    '~~~~ python  title="x"\nprint()\n\n~~~~',
    "  ```\n  ```",
    "```\n\n```",
  ])("keeps %j byte for byte", (source) => {
    expect(serialiseCodeFence(parsed(source))).toBe(source);
  });

  it("lengthens the fence to one more than the longest run inside the body", () => {
    const fence = withBody(parsed("```md\nold\n```"), "text\n`````\nmore");
    expect(serialiseCodeFence(fence)).toBe("``````md\ntext\n`````\nmore\n``````");
  });

  it("keeps a longer fence and ignores runs of the other character", () => {
    const fence = withBody(parsed("`````\nx\n`````"), "~~~~~~");
    expect(serialiseCodeFence(fence)).toBe("`````\n~~~~~~\n`````");
  });

  it("closes an unclosed block with the same fence", () => {
    expect(serialiseCodeFence(parsed("~~~ts\nlet x"))).toBe("~~~ts\nlet x\n~~~");
  });

  it.each([
    ["```js  {1,3}\nx\n```", "ts", "```ts  {1,3}\nx\n```"],
    ["```\nx\n```", "python", "```python\nx\n```"],
  ])("changes only the language token of %j", (source, language, expected) => {
    expect(serialiseCodeFence(withLanguage(parsed(source), language))).toBe(expected);
  });
});

describe("the language warning", () => {
  it.each([
    ["```js\n```", null],
    ["```TypeScript\n```", null],
    ["```\n```", null],
    ["```brainfuck\n```", unknownLanguageWarning("brainfuck")],
  ])("%j", (source, warning) => {
    expect(languageWarning(parsed(source))).toBe(warning);
  });

  it("names the token in double quotes", () => {
    expect(unknownLanguageWarning("cobol")).toBe(
      'TAVO has no highlighting for "cobol". The code is kept exactly as written and stays editable.',
    );
  });
});
