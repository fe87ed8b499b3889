// @vitest-environment happy-dom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { statusTexts, tabTexts } from "./messages";
import type { ControllerStatus } from "./save-types";
import { actionLabels, statusLine } from "./status-line";
import { TabOpening, TabStatus, type TabStatusLine } from "./tab-status";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

function status(change: Partial<ControllerStatus>): ControllerStatus {
  return {
    protection: "saved",
    state: "clean",
    isDirty: false,
    hasError: false,
    failure: null,
    conflictDigest: null,
    baseDigest: "base",
    retries: 0,
    lastSavedAt: null,
    checkpointed: false,
    reloadRequired: false,
    ...change,
  };
}

let host: HTMLElement;
let root: Root;
beforeEach(() => {
  host = document.createElement("div");
  document.body.append(host);
  root = createRoot(host);
});
afterEach(() => {
  act(() => root.unmount());
  host.remove();
});

const buttons = () => [...host.querySelectorAll("button")];

// A second kind of tab with fewer choices and texts of its own, as the board has.
const otherLabels = { "keep-mine": statusTexts.keepMine, "use-disk": statusTexts.useDisk };
function otherLine(protectionNote: string | null) {
  return {
    kind: "conflict",
    text: "Changed on disk and here.",
    protectionNote,
    actions: ["keep-mine", "use-disk"] as const,
  };
}

describe("the status line both tabs draw", () => {
  const conflict = status({ state: "conflict", protection: "unprotected" });
  it.each([
    {
      name: "document",
      statusLabel: tabTexts.statusLabel,
      line: statusLine(conflict, null) as TabStatusLine<string> | null,
      labels: actionLabels as Record<string, string>,
      expected: ["keep-mine", "compare", "use-disk"],
    },
    {
      name: "other tab",
      statusLabel: "Other save status",
      line: otherLine(statusTexts.unprotected) as TabStatusLine<string>,
      labels: otherLabels as Record<string, string>,
      expected: ["keep-mine", "use-disk"],
    },
  ])("offers the $name's own choices and forwards the one taken", (c) => {
    const onAction = vi.fn();
    act(() =>
      root.render(
        <TabStatus
          block="x-tab"
          inMemoryNote={null}
          statusLabel={c.statusLabel}
          line={c.line}
          actionLabels={c.labels}
          actionsDisabled={false}
          onAction={onAction}
          notice={null}
        />,
      ),
    );
    const line = host.querySelector(".document-status-line");
    expect(line?.getAttribute("role")).toBe("status");
    expect(line?.getAttribute("aria-label")).toBe(c.statusLabel);
    expect(line?.getAttribute("data-kind")).toBe("conflict");
    expect(host.querySelector(".document-status-line__text")?.textContent).toBe(c.line?.text);
    expect(host.querySelector(".document-status-line__protection")?.textContent).toBe(
      statusTexts.unprotected,
    );
    expect(buttons().map((button) => button.textContent)).toEqual(
      c.expected.map((action) => c.labels[action]),
    );
    act(() => buttons().at(-1)?.click());
    expect(onAction).toHaveBeenCalledWith("use-disk");
  });

  it("draws nothing without a line, note or notice, and bars the choices while the tab is busy", () => {
    const props = {
      block: "board-tab",
      statusLabel: "Other save status",
      actionLabels: otherLabels,
      onAction: () => {},
    };
    act(() =>
      root.render(
        <TabStatus {...props} inMemoryNote={null} line={null} actionsDisabled notice={null} />,
      ),
    );
    expect(host.innerHTML).toBe("");
    act(() =>
      root.render(
        <TabStatus
          {...props}
          inMemoryNote="Only in memory."
          line={otherLine(null)}
          actionsDisabled
          notice="It went wrong."
        />,
      ),
    );
    expect(buttons().every((button) => button.disabled)).toBe(true);
    expect(host.querySelector(".document-status-line__protection")).toBeNull();
    const notes = [...host.querySelectorAll(".notice.board-tab__notice")];
    expect(notes.map((note) => [note.getAttribute("role"), note.textContent])).toEqual([
      ["note", "Only in memory."],
      ["alert", "It went wrong."],
    ]);
  });
});

describe("how opening went", () => {
  it.each([
    { phase: "opening", selector: ".document-tab__opening", role: "status", text: "Opening…" },
    { phase: "failed", selector: ".notice.document-tab__notice", role: "alert", text: "Gone." },
    { phase: "ready", selector: null, role: null, text: null },
  ])("says so while $phase", ({ phase, selector, role, text }) => {
    act(() =>
      root.render(
        <TabOpening block="document-tab" phase={phase} openingText="Opening…" openError="Gone." />,
      ),
    );
    if (selector === null) {
      expect(host.innerHTML).toBe("");
      return;
    }
    const shown = host.querySelector(selector);
    expect(shown?.getAttribute("role")).toBe(role);
    expect(shown?.textContent).toBe(text);
  });
});
