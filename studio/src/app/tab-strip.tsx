// The tab strip of the active pane: tabs share the strip's width within 110..250 pixels; when
// they no longer fit at 110 the strip scrolls with two buttons. Left and Right move between tabs.

import { useLayoutEffect, useRef, useState, type KeyboardEvent, type RefObject } from "react";
import { Icon } from "../shell/icons";
import { tabStripLayout } from "../shell/layout-rules";
import { tabStripTexts } from "../shell/messages";
import { useShell } from "../shell/providers";
import { activePane, currentEntry, maxPanes } from "../shell/shell-state";
import { useStore } from "../shell/use-store";
import { WindowButtons } from "./window-buttons";

export function useWidth<T extends HTMLElement>(): [RefObject<T | null>, number] {
  const ref = useRef<T>(null);
  const [width, setWidth] = useState(0);
  useLayoutEffect(() => {
    const element = ref.current;
    if (element === null) return;
    setWidth(element.clientWidth);
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => setWidth(element.clientWidth));
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  return [ref, width];
}

export function TabStrip() {
  const shell = useShell();
  const { state } = useStore(shell);
  const pane = activePane(state);
  const [stripRef, stripWidth] = useWidth<HTMLDivElement>();
  const listRef = useRef<HTMLDivElement>(null);
  const dragged = useRef<string | null>(null);
  const tabs = pane?.tabs ?? [];
  const layout = tabStripLayout(stripWidth, tabs.length);

  const focusTab = (index: number) => {
    const buttons = listRef.current?.querySelectorAll<HTMLElement>("[role='tab']");
    const button = buttons?.[index];
    button?.focus();
    button?.scrollIntoView?.({ block: "nearest", inline: "nearest" });
  };

  const onKeyDown = (event: KeyboardEvent, index: number) => {
    if (pane === undefined || (event.key !== "ArrowLeft" && event.key !== "ArrowRight")) return;
    if (event.altKey) return; // Alt+Left/Right belong to the pane's history.
    event.preventDefault();
    const next =
      event.key === "ArrowLeft" ? Math.max(0, index - 1) : Math.min(tabs.length - 1, index + 1);
    const tab = tabs[next];
    if (tab === undefined) return;
    shell.activateTab(pane.id, tab.id);
    focusTab(next);
  };

  const scroll = (direction: number) => {
    listRef.current?.scrollBy?.({ left: direction * layout.tabWidth, behavior: "smooth" });
  };

  return (
    <div className="top-strip" id="top-strip">
      <div className="tab-strip" ref={stripRef}>
        {layout.scrolls ? (
          <button
            type="button"
            className="tab-strip__scroll"
            aria-label={tabStripTexts.scrollLeft}
            title={tabStripTexts.scrollLeft}
            onClick={() => scroll(-1)}
          >
            <Icon name="scrollLeft" />
          </button>
        ) : null}
        <div
          className="tab-strip__tabs"
          role="tablist"
          aria-label={tabStripTexts.label}
          id="tab-strip"
          ref={listRef}
        >
          {tabs.map((tab, index) => {
            const entry = currentEntry(tab);
            const selected = pane?.activeTabId === tab.id;
            return (
              <div
                key={tab.id}
                className="tab"
                data-selected={selected ? "" : undefined}
                style={{ width: `${layout.tabWidth}px` }}
                draggable
                onDragStart={(event) => {
                  dragged.current = tab.id;
                  event.dataTransfer?.setData("text/plain", tab.id);
                }}
                onDragOver={(event) => event.preventDefault()}
                onDrop={(event) => {
                  event.preventDefault();
                  if (pane !== undefined && dragged.current !== null)
                    shell.reorderTab(pane.id, dragged.current, index);
                  dragged.current = null;
                }}
              >
                <button
                  type="button"
                  role="tab"
                  id={`tab-button-${tab.id}`}
                  data-tab-id={tab.id}
                  aria-selected={selected}
                  tabIndex={selected ? 0 : -1}
                  className="tab__button"
                  title={entry.title}
                  onClick={() => pane && shell.activateTab(pane.id, tab.id)}
                  onAuxClick={(event) => {
                    if (event.button === 1) shell.closeTab(tab.id);
                  }}
                  onKeyDown={(event) => onKeyDown(event, index)}
                >
                  {entry.title}
                </button>
                <button
                  type="button"
                  className="tab__close"
                  aria-label={tabStripTexts.close(entry.title)}
                  title={tabStripTexts.close(entry.title)}
                  tabIndex={-1}
                  onClick={() => shell.closeTab(tab.id)}
                >
                  <Icon name="close" />
                </button>
              </div>
            );
          })}
        </div>
        {layout.scrolls ? (
          <button
            type="button"
            className="tab-strip__scroll"
            aria-label={tabStripTexts.scrollRight}
            title={tabStripTexts.scrollRight}
            onClick={() => scroll(1)}
          >
            <Icon name="scrollRight" />
          </button>
        ) : null}
      </div>
      <div className="top-strip__actions">
        {state.panes.length < maxPanes ? (
          <button
            type="button"
            className="icon-button"
            aria-label={tabStripTexts.addPane}
            title={tabStripTexts.addPane}
            onClick={() => shell.addPane()}
          >
            <Icon name="addPane" />
          </button>
        ) : null}
        {state.panes.length > 1 && pane !== undefined ? (
          <button
            type="button"
            className="icon-button"
            aria-label={tabStripTexts.closePane}
            title={tabStripTexts.closePane}
            onClick={() => shell.closePane(pane.id)}
          >
            <Icon name="closePane" />
          </button>
        ) : null}
      </div>
      <WindowButtons />
    </div>
  );
}
