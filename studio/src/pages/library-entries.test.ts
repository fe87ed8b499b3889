import { describe, expect, it } from "vitest";
import {
  breadcrumbs,
  buildLibraryIndex,
  folderListing,
  itemCount,
  libraryIndex,
  pageStep,
  paging,
  resolveFolder,
  toLibraryEntry,
} from "./library-entries";
import {
  fileCountLine,
  moreButton,
  pagingLine,
  sectionMessage,
  trashQuestion,
} from "./library-view";
import { entryTexts } from "./library-view";
import type { ScanView } from "./scan-view";
import { bigFolder, scanEntry, scanOf, testVaultId } from "./test-scans";

const vault = scanOf([
  "Notes/",
  "Projects/",
  "readme.md",
  "photo.png",
  "away.link",
  "Notes/Sub/",
  "Notes/a.md",
  "Notes/board.canvas",
  "Notes/Sub/deep.pdf",
  "Projects/Empty/",
]);
const index = buildLibraryIndex(testVaultId, vault);

describe("library entries from a scan", () => {
  it("carry the locator, the folder part of the path and whether they open", () => {
    expect(toLibraryEntry("v1", scanEntry("Notes/Sub/deep.pdf"))).toEqual({
      id: "v1:Notes/Sub/deep.pdf",
      name: "deep.pdf",
      path: "Notes/Sub/deep.pdf",
      folder: "Notes/Sub",
      kind: "pdf",
      byteSize: 10,
      modifiedAt: 1000,
      openable: true,
    });
    const link = { ...scanEntry("away.link"), issue: "This is a symbolic link." };
    expect(toLibraryEntry("v1", link)).toMatchObject({
      folder: "",
      openable: false,
      issue: "This is a symbolic link.",
    });
    expect(toLibraryEntry("v1", scanEntry("Notes/")).openable).toBe(false);
  });

  it("index each folder's folders and files and count the files of the whole Vault", () => {
    const names = (folder: string) => {
      const listing = folderListing(index, folder, pageStep);
      return [listing.folders.map((e) => e.name), listing.files.map((e) => e.name)];
    };
    expect(names("")).toEqual([
      ["Notes", "Projects"],
      ["readme.md", "photo.png", "away.link"],
    ]);
    expect(names("Notes")).toEqual([["Sub"], ["a.md", "board.canvas"]]);
    expect(names("Projects/Empty")).toEqual([[], []]);
    expect(index.fileCount).toBe(6);
  });

  it("count the items a folder holds directly", () => {
    expect([
      itemCount(index, "Notes"),
      itemCount(index, "Notes/Sub"),
      itemCount(index, "Projects/Empty"),
    ]).toEqual([3, 1, 0]);
  });

  it("are indexed once per scan", () => {
    expect(libraryIndex("v1", vault)).toBe(libraryIndex("v1", vault));
    expect(libraryIndex("v1", vault)).not.toBe(libraryIndex("v1", scanOf(["a.md"])));
  });
});

describe("the current folder", () => {
  it.each([
    [null, ""],
    ["", ""],
    ["Notes/Sub", "Notes/Sub"],
    ["Gone", ""],
    ["readme.md", ""],
  ])("%j shows %j", (asked, shown) => {
    expect(resolveFolder(index, asked)).toBe(shown);
  });

  it("is kept while the Vault is still being read", () => {
    expect(resolveFolder(null, "Notes")).toBe("Notes");
  });

  it("has breadcrumbs from the Vault's name down", () => {
    expect(breadcrumbs("Writing", "Notes/Sub")).toEqual([
      { folder: "", label: "Writing" },
      { folder: "Notes", label: "Notes" },
      { folder: "Notes/Sub", label: "Sub" },
    ]);
    expect(breadcrumbs("Writing", "")).toEqual([{ folder: "", label: "Writing" }]);
  });
});

describe("showing a long folder 500 at a time", () => {
  const large = buildLibraryIndex(testVaultId, scanOf(bigFolder("Big", 0, 1200)));

  it("shows 500, then 1000, then all 1200 of a folder", () => {
    const steps = [pageStep, 2 * pageStep, 3 * pageStep].map((limit) => {
      const listing = folderListing(large, "Big", limit);
      return [listing.files.length, moreButton(listing), pagingLine(listing, "Big")];
    });
    expect(steps).toEqual([
      [500, "Show 500 more", "Showing the first 500 of 1200 entries in Big."],
      [1000, "Show 200 more", "Showing the first 1000 of 1200 entries in Big."],
      [1200, null, null],
    ]);
  });

  it("says 'here' in the Vault root", () => {
    const root = buildLibraryIndex(testVaultId, scanOf(bigFolder("", 0, 501)));
    expect(pagingLine(folderListing(root, "", pageStep), "")).toBe(
      "Showing the first 500 of 501 entries here.",
    );
  });

  it("puts folders first and counts them in the same 500", () => {
    const mixed = buildLibraryIndex(testVaultId, scanOf(bigFolder("", 450, 100)));
    const first = folderListing(mixed, "", pageStep);
    expect([first.folders.length, first.files.length, first.files[0]?.name]).toEqual([
      450,
      50,
      "f00000.md",
    ]);
    const all = folderListing(mixed, "", 2 * pageStep);
    expect([all.folders.length, all.files.length, moreButton(all)]).toEqual([450, 100, null]);
  });

  it.each([
    [0, 500, { shown: 0, total: 0, more: 0 }],
    [500, 500, { shown: 500, total: 500, more: 0 }],
    [501, 500, { shown: 500, total: 501, more: 1 }],
    [1200, 1500, { shown: 1200, total: 1200, more: 0 }],
  ])("%d entries with %d asked for page as %j", (total, limit, expected) => {
    expect(paging(total, limit)).toEqual(expected);
  });
});

describe("what the Library's sections say", () => {
  const ready: ScanView = { status: "ready", vaultName: "Writing", index };
  const listing = (folder: string) => folderListing(index, folder, pageStep);

  it.each<[string, ScanView, string, string | null]>([
    [
      "no Vault, folders",
      { status: "no-vault" },
      "folders",
      "Your folders appear here once a Vault is open.",
    ],
    [
      "no Vault, files",
      { status: "no-vault" },
      "files",
      "Your files appear here once a Vault is open.",
    ],
    ["loading", { status: "loading", vaultName: "Writing" }, "files", "Reading your Vault…"],
    [
      "failed",
      { status: "failed", vaultName: "Writing", message: "This Vault could not be read." },
      "folders",
      "This Vault could not be read.",
    ],
  ])("%s", (_, view, section, text) => {
    expect(sectionMessage(view, section as "folders" | "files", "", null)).toBe(text);
  });

  it("names the Vault or the folder that has nothing of a kind", () => {
    const empty = buildLibraryIndex(testVaultId, scanOf([]));
    const emptyView: ScanView = { status: "ready", vaultName: "Writing", index: empty };
    expect(sectionMessage(emptyView, "folders", "", folderListing(empty, "", pageStep))).toBe(
      "This Vault has no folders.",
    );
    expect(sectionMessage(ready, "folders", "Notes/Sub", listing("Notes/Sub"))).toBe(
      "Sub has no folders.",
    );
    expect(sectionMessage(ready, "files", "Projects/Empty", listing("Projects/Empty"))).toBe(
      "Empty has no files.",
    );
    expect(sectionMessage(ready, "files", "Notes", listing("Notes"))).toBeNull();
  });

  it("keeps quiet about files that lie past the shown page", () => {
    const folders = buildLibraryIndex(testVaultId, scanOf(bigFolder("", 600, 3)));
    const view: ScanView = { status: "ready", vaultName: "Writing", index: folders };
    const first = folderListing(folders, "", pageStep);
    expect(first.files).toHaveLength(0);
    expect(sectionMessage(view, "files", "", first)).toBeNull();
  });
});

describe("what a card and a row say", () => {
  const entry = (path: string) => index.byPath.get(path)!;

  it("tells the folder, type and size, and the date", () => {
    const big = buildLibraryIndex(testVaultId, {
      vaultId: testVaultId,
      entries: [
        scanEntry("Notes/", 1),
        scanEntry("Notes/a.md", new Date(2025, 0, 9).getTime(), 2048),
      ],
      truncated: false,
    });
    expect(entryTexts(big.byPath.get("Notes/a.md")!, big, "en-US")).toEqual({
      place: "In Notes",
      detail: "Document · 2 KB",
      modified: "Modified Jan 9, 2025",
      folderColumn: "Notes",
      typeColumn: "Document",
      sizeColumn: "2 KB",
      dateColumn: "Jan 9, 2025",
    });
  });

  it.each([
    ["readme.md", "In Vault root", "Document · 10 B", "Vault root"],
    ["Notes/Sub/deep.pdf", "In Sub", "PDF · 10 B", "Notes/Sub"],
    ["Notes", "In Vault root", "3 items", "Vault root"],
    ["Notes/Sub", "In Notes", "1 item", "Notes"],
    ["Projects/Empty", "In Projects", "0 items", "Projects"],
    ["away.link", "In Vault root", "Link · —", "Vault root"],
  ])("%s", (path, place, detail, folderColumn) => {
    expect(entryTexts(entry(path), index)).toMatchObject({ place, detail, folderColumn });
  });

  it("counts the files of the folder in the footer", () => {
    expect([
      fileCountLine(index, ""),
      fileCountLine(index, "Notes/Sub"),
      fileCountLine(index, "Projects"),
    ]).toEqual(["3 files", "1 file", "0 files"]);
    expect(fileCountLine(null, "")).toBeNull();
  });

  it("asks about everything inside before a folder goes to the Trash", () => {
    expect(trashQuestion(entry("Notes"))).toBe("Move Notes and everything in it to the Trash?");
    expect(trashQuestion(entry("readme.md"))).toBe("Move readme.md to the Trash?");
  });
});
