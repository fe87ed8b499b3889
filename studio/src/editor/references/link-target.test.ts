import { describe, expect, it } from "vitest";
import { classifyLinkTarget, type LinkTarget } from "./link-target";
import { linkTargetTexts } from "./messages";

const empty: LinkTarget = { kind: "empty", reason: linkTargetTexts.empty };
const absolute: LinkTarget = { kind: "absolute", reason: linkTargetTexts.absolute };
const relative: LinkTarget = { kind: "relative" };
const rejected = (reason: string): LinkTarget => ({ kind: "rejected", reason });
const external = (scheme: string): LinkTarget => ({ kind: "external", scheme });

describe("classifyLinkTarget", () => {
  it.each<[string, LinkTarget]>([
    ["", empty],
    ["   ", empty],
    ["\u0000\t", empty],
    ["C:/Users/ada/notes.md", absolute],
    ["c:\\Users\\ada\\notes.md", absolute],
    ["\\\\server\\share\\plan.pdf", absolute],
    ["/home/ada/notes.md", absolute],
    ["  /etc/passwd", absolute],
    ["http://example.com", external("http")],
    ["HTTPS://example.com/a?b=c", external("https")],
    ["mailto:ada@example.com", external("mailto")],
    ["javascript:alert(1)", rejected(linkTargetTexts.notOpened("javascript"))],
    [" JavaScript:alert(1)", rejected(linkTargetTexts.notOpened("javascript"))],
    ["\u0001\u001fjavascript:alert(1)", rejected(linkTargetTexts.notOpened("javascript"))],
    ["java\tscr\nipt:alert(1)", rejected(linkTargetTexts.notOpened("javascript"))],
    ["data:text/html;base64,PHNjcmlwdD4=", rejected(linkTargetTexts.notOpened("data"))],
    ["FILE:///etc/passwd", rejected(linkTargetTexts.notOpened("file"))],
    ["vbscript:msgbox", rejected(linkTargetTexts.notOpened("vbscript"))],
    ["blob:tavo://localhost/1234", rejected(linkTargetTexts.notOpened("blob"))],
    ["ftp://example.com/file", rejected(linkTargetTexts.unsupported("ftp"))],
    ["Notes:draft.md", rejected(linkTargetTexts.unsupported("notes"))],
    ["C:relative", rejected(linkTargetTexts.unsupported("c"))],
    ["//example.com/image.png", rejected(linkTargetTexts.protocolRelative)],
    ["/\\example.com", rejected(linkTargetTexts.protocolRelative)],
    ["\\/example.com", rejected(linkTargetTexts.protocolRelative)],
    ["images/cover.png", relative],
    ["../chapters/one.md#start", relative],
    ["./a:b.md", relative],
    ["#heading", relative],
    ["cover image.png", relative],
  ])("%j is %o", (target, expected) => {
    expect(classifyLinkTarget(target)).toEqual(expected);
  });
});
