// The layout of the Studio: rail, workspace navigation, top strip, panes and footer, contextual
// panel. Panels flow beside the main layout when it keeps its minimum width, else overlay it.

import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { CommandHostBinding } from "../commands/command-host-binding";
import { CloseNotice } from "../editing/close-notice";
import { UnfinishedWorkPanel } from "../editing/unfinished-work-panel";
import { SearchLauncher } from "../search/search-launcher";
import { SyncCommandBinding } from "../sync/sync-command-binding";
import { VaultFailureNotice } from "../vault/vault-failure-notice";
import { Icon } from "../shell/icons";
import { panelFlow } from "../shell/layout-rules";
import { LeftPanel } from "./left-panel";
import { layoutTexts, leftPanelTexts, rightPanelTexts } from "../shell/messages";
import { Panes } from "./panes";
import { useAppearance, useShell } from "../shell/providers";
import { Rail } from "./rail";
import { ResizeHandle } from "./resize-handle";
import { RightPanel } from "./right-panel";
import { SettingsDialog } from "./settings-dialog";
import { StatusFooter } from "./status-footer";
import { TabStrip } from "./tab-strip";
import { useStore } from "../shell/use-store";

function useStudioWidth() {
  const ref = useRef<HTMLDivElement>(null);
  const [measure, setMeasure] = useState({ width: 0, gap: undefined as number | undefined });
  useLayoutEffect(() => {
    const element = ref.current;
    if (element === null) return;
    const read = () => {
      const gap = Number.parseFloat(getComputedStyle(element).columnGap);
      setMeasure({ width: element.clientWidth, gap: Number.isFinite(gap) ? gap : undefined });
    };
    read();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(read);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  return [ref, measure] as const;
}

/** Escape leaves Total Focus, unless it was meant for a dialog, a menu or the tools overlay. */
function useEscapeLeavesTotalFocus(active: boolean, leave: () => void) {
  useEffect(() => {
    if (!active) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || event.defaultPrevented) return;
      const target = event.target instanceof Element ? event.target : null;
      if (
        target?.closest(
          "[role='dialog'], [role='alertdialog'], [role='menu'], [data-tools-overlay]",
        )
      )
        return;
      leave();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [active, leave]);
}

export function Layout() {
  const shell = useShell();
  const appearance = useAppearance();
  const { state, settingsOpen } = useStore(shell);
  const { resolved } = useStore(appearance);
  const [ref, measure] = useStudioWidth();
  const total = state.focusMode === "total";
  const folded = !state.studioOpen;
  const leftShown = state.leftPanel.open && !total && !state.mainLayoutExpanded && !folded;
  const rightShown = state.rightPanel.open && !total && !folded;
  const topShown = !total && !state.mainLayoutExpanded;
  const railWidth = 72;
  const flow = panelFlow({
    studioWidth: Math.max(0, measure.width - railWidth),
    gap: measure.gap,
    leftOpen: leftShown,
    rightOpen: rightShown,
  });
  useEscapeLeavesTotalFocus(total, () => shell.exitTotalFocus());

  return (
    <div
      ref={ref}
      className="studio"
      data-focus-mode={state.focusMode}
      data-folded={folded ? "" : undefined}
      data-expanded={state.mainLayoutExpanded ? "" : undefined}
      style={{
        ["--left-width" as string]: `${state.leftPanel.width}px`,
        ["--right-width" as string]: `${state.rightPanel.width}px`,
      }}
    >
      <Rail />
      {folded ? null : (
        <>
          {leftShown ? (
            <div className="studio__left" data-overlay={flow.leftFlows ? undefined : ""}>
              <LeftPanel overlay={!flow.leftFlows} />
              <ResizeHandle
                side="left"
                label={leftPanelTexts.resize}
                width={state.leftPanel.width}
                scale={resolved.interfaceScale}
                onWidth={(width) => shell.setPanelWidth("left", width)}
              />
            </div>
          ) : null}
          <div className="studio__main">
            {topShown ? (
              <div className="studio__top">
                <button
                  type="button"
                  className="icon-button"
                  aria-label={state.leftPanel.open ? leftPanelTexts.hide : leftPanelTexts.show}
                  title={state.leftPanel.open ? leftPanelTexts.hide : leftPanelTexts.show}
                  aria-pressed={state.leftPanel.open}
                  onClick={() => shell.setLeftPanelOpen(!state.leftPanel.open)}
                >
                  <Icon name={state.leftPanel.open ? "hideLeftPanel" : "showLeftPanel"} />
                </button>
                <TabStrip />
                {!state.rightPanel.open ? (
                  <button
                    type="button"
                    className="icon-button"
                    aria-label={rightPanelTexts.open}
                    title={rightPanelTexts.open}
                    onClick={() => shell.setRightPanelOpen(true)}
                  >
                    <Icon name="openRightPanel" />
                  </button>
                ) : null}
              </div>
            ) : null}
            <main className="main-layout" id="main-layout" aria-label={layoutTexts.main}>
              <VaultFailureNotice />
              <UnfinishedWorkPanel />
              <Panes />
            </main>
            <StatusFooter />
          </div>
          {rightShown ? (
            <div className="studio__right" data-overlay={flow.rightFlows ? undefined : ""}>
              <ResizeHandle
                side="right"
                label={rightPanelTexts.resize}
                width={state.rightPanel.width}
                scale={resolved.interfaceScale}
                onWidth={(width) => shell.setPanelWidth("right", width)}
              />
              <RightPanel overlay={!flow.rightFlows} />
            </div>
          ) : null}
          {total ? (
            <button
              type="button"
              className="button exit-total-focus"
              onClick={() => shell.exitTotalFocus()}
            >
              {layoutTexts.exitTotalFocus}
            </button>
          ) : null}
        </>
      )}
      {settingsOpen ? <SettingsDialog /> : null}
      <CloseNotice />
      <CommandHostBinding />
      <SyncCommandBinding />
      <SearchLauncher />
    </div>
  );
}
