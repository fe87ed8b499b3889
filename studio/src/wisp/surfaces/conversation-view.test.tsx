// @vitest-environment happy-dom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { Observable } from "../../shell/observable";
import { WispConversation } from "../conversation/conversation";
import { wispTexts } from "../messages";
import type { AnswerPort } from "../responder/answer-port";
import { LocalResponder, type Delay } from "../responder/local-responder";
import type { SourceOffer, WispSource } from "../sources/source";
import { ConversationView, type WispVariant } from "./conversation-view";
import { SourceAttachments } from "./source-attachments";
import type { CatalogSnapshot, SourceCatalog } from "./source-catalog";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let container: HTMLElement;
let root: Root;

beforeEach(() => {
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
});

afterEach(() => {
  act(() => root.unmount());
  container.remove();
});

/** A responder whose pause before answering lasts until the test lets it go. */
function heldResponder() {
  let released = false;
  let waiting: ((go: boolean) => void) | null = null;
  const delay: Delay = (_ms, signal) =>
    new Promise((resolve) => {
      if (released) return resolve(true);
      waiting = resolve;
      signal.addEventListener("abort", () => resolve(false), { once: true });
    });
  return {
    answerer: new LocalResponder({ delay, random: () => 0 }),
    release: () => {
      released = true;
      waiting?.(true);
    },
  };
}

const field = () => container.querySelector<HTMLTextAreaElement>("textarea")!;
const buttonNamed = (text: string) =>
  [...container.querySelectorAll<HTMLButtonElement>("button")].find(
    (b) => b.textContent === text || b.getAttribute("aria-label") === text,
  );
const turns = () =>
  [...container.querySelectorAll<HTMLElement>(".wisp-turn")].map((turn) => ({
    role: turn.dataset.role,
    state: turn.dataset.state,
    lines: [...turn.querySelectorAll(".wisp-turn__line")].map((line) => line.textContent),
    note: turn.querySelector(".wisp-turn__note")?.textContent ?? null,
  }));

/** Types into the composer the way React sees typing. */
function type(text: string) {
  act(() => {
    const setter = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")!.set!;
    setter.call(field(), text);
    field().dispatchEvent(new Event("input", { bubbles: true }));
  });
}

function press(key: string, shiftKey = false) {
  const event = new KeyboardEvent("keydown", { key, shiftKey, bubbles: true, cancelable: true });
  act(() => {
    field().dispatchEvent(event);
  });
  return event;
}

async function settle(conversation: WispConversation) {
  await act(async () => {
    await conversation.settled();
  });
}

function show(
  conversation: WispConversation,
  variant: WispVariant = "panel",
  extra: { attachments?: SourceAttachments; catalog?: SourceCatalog | null } = {},
) {
  act(() =>
    root.render(<ConversationView conversation={conversation} variant={variant} {...extra} />),
  );
}

describe("the composer", () => {
  it("sends with Enter, breaks the line with Shift+Enter, and is closed while Wisp answers", async () => {
    const held = heldResponder();
    const conversation = new WispConversation({ answerer: held.answerer });
    show(conversation);
    type("First line");
    expect(press("Enter", true).defaultPrevented).toBe(false);
    expect(turns()).toEqual([]);

    type("What matters here?");
    expect(press("Enter").defaultPrevented).toBe(true);
    expect(field().value).toBe("");
    expect(turns().map((turn) => [turn.role, turn.state])).toEqual([
      ["you", "asked"],
      ["wisp", "thinking"],
    ]);
    expect(field().readOnly).toBe(true);
    expect(buttonNamed("Send")!.disabled).toBe(true);
    expect(buttonNamed(wispTexts.stopAnswering)).toBeDefined();

    // A second Enter while the answer is pending asks nothing more.
    type("Another question");
    press("Enter");
    expect(turns()).toHaveLength(2);

    await act(async () => {
      held.release();
      await conversation.settled();
    });
    expect(turns()[1]).toMatchObject({ state: "complete", note: null });
    expect(turns()[1]!.lines).toHaveLength(3);
    expect(field().readOnly).toBe(false);
    expect(buttonNamed(wispTexts.stopAnswering)).toBeUndefined();
  });

  it("stops an answer before it starts, saying so under the turn", async () => {
    const conversation = new WispConversation({ answerer: heldResponder().answerer });
    show(conversation);
    type("Will you answer?");
    press("Enter");
    act(() => buttonNamed(wispTexts.stopAnswering)!.click());
    await settle(conversation);
    expect(turns()[1]).toMatchObject({
      state: "cancelled",
      lines: [],
      note: wispTexts.stoppedBeforeStart,
    });
  });

  it("fills the composer with a suggested question without asking it", () => {
    const conversation = new WispConversation({ answerer: heldResponder().answerer });
    show(conversation);
    const suggestions = container.querySelectorAll('[aria-label="Suggested questions"] button');
    expect([...suggestions].map((b) => b.textContent)).toEqual([...wispTexts.suggestedQuestions]);
    act(() => buttonNamed("Suggest next steps")!.click());
    expect(field().value).toBe("Suggest next steps");
    expect(turns()).toEqual([]);
    expect(conversation.state.running).toBe(false);
  });
});

describe("the notices", () => {
  it.each([
    ["tab", wispTexts.writtenInAdvance],
    ["panel", wispTexts.writtenInAdvance],
    ["block", wispTexts.writtenInAdvanceBlock],
  ] as const)("the %s says its replies are written in advance", (variant, text) => {
    show(new WispConversation({ answerer: heldResponder().answerer }), variant);
    expect(container.querySelector('[data-notice="written-in-advance"]')?.textContent).toBe(text);
  });

  it("says a conversation without a store is not kept, and marks Wisp's turns", async () => {
    const held = heldResponder();
    const conversation = new WispConversation({ answerer: held.answerer });
    show(conversation);
    expect(container.querySelector('[data-notice="not_kept"]')?.textContent).toBe(
      wispTexts.notKept,
    );
    type("Mark it");
    press("Enter");
    const who = [...container.querySelectorAll(".wisp-turn__who")].map((p) => p.textContent);
    expect(who).toEqual(["You", `Wisp${wispTexts.writtenInAdvanceMark}`]);
  });

  it.each(["tab", "panel", "block"] as const)(
    "the %s says which model answers, in place of the written-in-advance notice, and follows the route",
    (variant) => {
      const local = heldResponder().answerer;
      const model: AnswerPort = {
        routeProfileId: "model.this-computer.v1",
        writtenInAdvance: false,
        route: "this_computer",
        answersFrom: "Answers come from steady on this computer",
        run: local.run.bind(local),
      };
      const route = new (class extends Observable<AnswerPort> {
        choose(answerer: AnswerPort) {
          this.set(answerer);
        }
      })(model);
      const attachments = variant === "block" ? {} : { attachments: new SourceAttachments() };
      show(new WispConversation({ answerer: route }), variant, attachments);
      const answersFrom = () =>
        container.querySelector('[data-notice="answers-from"]')?.textContent ?? null;
      expect(answersFrom()).toBe("Answers come from steady on this computer");
      expect(container.querySelector('[data-notice="written-in-advance"]')).toBeNull();
      if (variant !== "block") {
        // Beside the sources that will be sent.
        const label = container.querySelector('[data-notice="answers-from"]')!;
        expect(label.nextElementSibling?.classList.contains("wisp-sources")).toBe(true);
      }
      act(() => route.choose(local));
      expect(answersFrom()).toBeNull();
      expect(container.querySelector('[data-notice="written-in-advance"]')).not.toBeNull();
    },
  );
});

class FixedCatalog extends Observable<CatalogSnapshot> implements SourceCatalog {
  constructor(
    vaultId: string | null,
    private readonly all: readonly WispSource[],
  ) {
    super({ vaultId, offers: all.map(({ sourceId, name }): SourceOffer => ({ sourceId, name })) });
  }

  source(sourceId: string) {
    return this.all.find((source) => source.sourceId === sourceId) ?? null;
  }
}

const documentSource = (name: string, confirmed = true): WispSource => ({
  sourceId: `s-${name}`,
  name,
  vaultId: "v1",
  attest: () => Promise.resolve(confirmed),
  read: () => Promise.resolve({ status: "missing" }),
});

describe("the sources", () => {
  const offered = () =>
    [...container.querySelectorAll("[role=menuitem]")].map((item) => item.textContent);
  const openList = () => act(() => buttonNamed(wispTexts.addSource)!.click());

  it("asks for a Vault before anything can be added", () => {
    const attachments = new SourceAttachments();
    show(new WispConversation({ answerer: heldResponder().answerer }), "tab", {
      attachments,
      catalog: new FixedCatalog(null, []),
    });
    expect(container.querySelector(".wisp-sources")?.textContent).toBe(
      wispTexts.usingNothing + wispTexts.openVaultToAddSource,
    );
    expect(buttonNamed(wispTexts.addSource)).toBeUndefined();
  });

  it("lists the documents not attached yet, attaches one, and removes it again", async () => {
    const attachments = new SourceAttachments();
    const catalog = new FixedCatalog("v1", [documentSource("Alpha"), documentSource("Beta")]);
    show(new WispConversation({ answerer: heldResponder().answerer }), "tab", {
      attachments,
      catalog,
    });
    openList();
    expect(offered()).toEqual(["Alpha", "Beta"]);
    // The list takes the focus on its first document; the arrow keys move through it, wrapping.
    const menu = container.querySelector<HTMLElement>("[role=menu]")!;
    const arrow = (key: string) =>
      act(() => {
        document.activeElement!.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true }));
      });
    expect(document.activeElement?.textContent).toBe("Alpha");
    arrow("ArrowDown");
    expect(document.activeElement?.textContent).toBe("Beta");
    arrow("ArrowDown");
    expect(document.activeElement?.textContent).toBe("Alpha");
    arrow("ArrowUp");
    expect(document.activeElement?.textContent).toBe("Beta");
    expect(menu.contains(document.activeElement)).toBe(true);
    await act(async () => {
      buttonNamed("Beta")!.click();
      await Promise.resolve();
    });
    expect(container.querySelector(".wisp-chip__name")?.textContent).toBe("Beta");
    expect(container.textContent).not.toContain(wispTexts.usingNothing);
    openList();
    expect(offered()).toEqual(["Alpha"]);
    await act(async () => {
      buttonNamed("Alpha")!.click();
      await Promise.resolve();
    });
    openList();
    expect(offered()).toEqual([]);
    expect(container.querySelector(".wisp-sources__none")?.textContent).toBe(
      wispTexts.nothingLeftToAdd,
    );
    // With nothing to move to, the focus stays on the button, and Escape there closes the list.
    const opener = buttonNamed(wispTexts.addSource)!;
    act(() => {
      opener.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
    });
    expect(container.querySelector("[role=menu]")).toBeNull();
    expect(document.activeElement).toBe(opener);
    act(() => buttonNamed("Remove Beta")!.click());
    expect([...container.querySelectorAll(".wisp-chip__name")].map((n) => n.textContent)).toEqual([
      "Alpha",
    ]);
  });

  it("shows a source as still being confirmed, and names one that could not be", async () => {
    const attachments = new SourceAttachments();
    let answer: (confirmed: boolean) => void = () => undefined;
    const slow: WispSource = {
      ...documentSource("Slow"),
      attest: () => new Promise((resolve) => (answer = resolve)),
    };
    show(new WispConversation({ answerer: heldResponder().answerer }), "tab", {
      attachments,
      catalog: new FixedCatalog("v1", [slow]),
    });
    openList();
    act(() => buttonNamed("Slow")!.click());
    expect(container.querySelector(".wisp-chip")?.textContent).toBe(
      `Slow ${wispTexts.stillBeingConfirmed}`,
    );
    await act(async () => {
      answer(false);
      await Promise.resolve();
    });
    expect(container.querySelector(".wisp-chip")).toBeNull();
    expect(container.querySelector("[role=alert]")?.textContent).toBe(
      "Wisp could not confirm Slow, so it was not added. You can try again.",
    );
  });

  it("asks from the attached sources", async () => {
    const held = heldResponder();
    const conversation = new WispConversation({ answerer: held.answerer });
    const attachments = new SourceAttachments();
    const unreadable = documentSource("Gone");
    await attachments.attach(unreadable);
    show(conversation, "tab", { attachments, catalog: new FixedCatalog("v1", [unreadable]) });
    type("Use my notes");
    press("Enter");
    await settle(conversation);
    // The source reads as missing, so the question is stopped naming it.
    expect(turns()[1]!.note).toBe(
      "Wisp has not answered. It could not use Gone, and asking from less than you authorised is your decision, not TAVO's. Fix or remove it, then ask again.",
    );
  });
});
