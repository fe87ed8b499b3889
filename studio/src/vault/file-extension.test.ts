import { describe, expect, it } from "vitest";
import { cardFamily } from "../canvas/model/cards";
import { fileExtension, linkTargetExtension, lookUpExtension } from "./file-extension";

describe("file extensions", () => {
  it.each([
    ["notes/Plan.MD", "md"],
    ["board.canvas", "canvas"],
    ["archive.tar.gz", "gz"],
    ["folder.d/README", ""],
    [".env", ""],
    ["notes/.hidden", ""],
    ["no-extension", ""],
    ["Straße/Ölbild.PNG", "png"],
  ])("%j has the extension %j", (path, extension) => {
    expect(fileExtension(path)).toBe(extension);
  });

  it.each([
    ["images/a.png?raw=1", "png"],
    ["board.canvas#card", "canvas"],
    ["folder.v2/file#x.y", ""],
    ["./a.PDF", "pdf"],
  ])("the link target %j names a %j file", (target, extension) => {
    expect(linkTargetExtension(target)).toBe(extension);
  });

  it("classifies only by a table's own entries, never by what every object inherits", () => {
    expect(lookUpExtension({ png: "image" }, "png")).toBe("image");
    for (const name of ["constructor", "toString", "__proto__", "hasOwnProperty"]) {
      expect(lookUpExtension({ png: "image" }, name)).toBeUndefined();
      expect(cardFamily(`notes/file.${name}`)).toBe("file");
    }
  });
});
