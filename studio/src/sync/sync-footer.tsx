// Where sync stands, in the status footer: one line (with a bar on long work) and a menu with
// "Sync now", "Pause" or "Resume", the list of what needs the writer and the sync settings. A
// click on the line opens the list when something needs the writer, and the menu otherwise.

import { ChevronUp, CloudOff, Pause, RefreshCw, TriangleExclamationPoint } from "lucide-react";
import { useCallback, useEffect, useRef, useState, type KeyboardEvent } from "react";
import { useShell } from "../shell/providers";
import { useStore } from "../shell/use-store";
import { syncCommandTexts, syncStatusTexts } from "./messages";
import { commandState } from "./sync-command-binding";
import type { SyncStore } from "./sync-store";
import { footerStatus, nextTick } from "./status-text";
import { openSyncPanel, useSyncServices } from "./use-sync";
import "./sync.css";

/** The time the footer's line is worded against, moving on while the words would change. */
function useNow(delay: number | null): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (delay === null) return;
    const timer = setTimeout(() => setNow(Date.now()), delay);
    return () => clearTimeout(timer);
  }, [delay, now]);
  return now;
}

function FooterMenu({ store, onClose }: { store: SyncStore; onClose: (refocus: boolean) => void }) {
  const shell = useShell();
  const { status, busy } = useStore(store);
  const ref = useRef<HTMLDivElement>(null);
  const state = commandState(status);
  useEffect(() => {
    ref.current?.querySelector<HTMLElement>('[role="menuitem"]:not(:disabled)')?.focus();
    const onPointer = (event: PointerEvent) => {
      if (!ref.current?.parentElement?.contains(event.target as Node)) onClose(false);
    };
    window.addEventListener("pointerdown", onPointer);
    return () => window.removeEventListener("pointerdown", onPointer);
  }, [onClose]);
  const onKey = (event: KeyboardEvent) => {
    if (event.key === "Escape") {
      event.stopPropagation();
      onClose(true);
      return;
    }
    if (!["ArrowDown", "ArrowUp", "Home", "End"].includes(event.key)) return;
    event.preventDefault();
    const items = [
      ...(ref.current?.querySelectorAll<HTMLElement>('[role="menuitem"]:not(:disabled)') ?? []),
    ];
    const at = items.indexOf(document.activeElement as HTMLElement);
    const next =
      event.key === "Home"
        ? 0
        : event.key === "End"
          ? items.length - 1
          : (at + (event.key === "ArrowDown" ? 1 : -1) + items.length) % items.length;
    items[next]?.focus();
  };
  const run = (action: () => unknown) => {
    onClose(true);
    void action();
  };
  const running = state === "running" || state === "paused";
  return (
    <div
      ref={ref}
      className="popup sync-menu"
      role="menu"
      aria-label={syncStatusTexts.menu}
      onKeyDown={onKey}
    >
      <MenuItem action="now" disabled={!running || busy} onClick={() => run(store.syncNow)}>
        {syncCommandTexts.syncNow}
      </MenuItem>
      {state === "paused" ? (
        <MenuItem action="resume" disabled={busy} onClick={() => run(store.resume)}>
          {syncCommandTexts.resume}
        </MenuItem>
      ) : (
        <MenuItem action="pause" disabled={!running || busy} onClick={() => run(store.pause)}>
          {syncCommandTexts.pause}
        </MenuItem>
      )}
      <MenuItem action="list" onClick={() => run(() => openSyncPanel(shell))}>
        {syncCommandTexts.showList}
      </MenuItem>
      <MenuItem action="settings" onClick={() => run(() => shell.openSettings("Sync"))}>
        {syncCommandTexts.settings}
      </MenuItem>
    </div>
  );
}

function MenuItem(props: {
  action: string;
  disabled?: boolean;
  onClick: () => void;
  children: React.ReactNode;
}) {
  return (
    <button
      type="button"
      role="menuitem"
      className="menu-button"
      data-sync-action={props.action}
      disabled={props.disabled ?? false}
      onClick={props.onClick}
    >
      {props.children}
    </button>
  );
}

function Footer({ store }: { store: SyncStore }) {
  const shell = useShell();
  const { status } = useStore(store);
  const [menuOpen, setMenuOpen] = useState(false);
  const trigger = useRef<HTMLButtonElement>(null);
  const now = useNow(nextTick(status, Date.now()));
  const close = useCallback((refocus: boolean) => {
    setMenuOpen(false);
    if (refocus) trigger.current?.focus();
  }, []);
  const line = footerStatus(status, now);
  if (line === null || status === null) return null;
  const Glyph =
    line.attention > 0
      ? TriangleExclamationPoint
      : status.phase === "offline"
        ? CloudOff
        : status.phase === "paused" || status.paused
          ? Pause
          : RefreshCw;
  return (
    <span className="status-footer__item sync-footer" data-sync-phase={status.phase}>
      <button
        type="button"
        className="text-button sync-footer__status"
        id="sync-status"
        aria-label={syncStatusTexts.footerLabel(line.text)}
        aria-haspopup={line.attention > 0 ? undefined : "menu"}
        data-attention={line.attention}
        onClick={() => (line.attention > 0 ? openSyncPanel(shell) : setMenuOpen(!menuOpen))}
      >
        <Glyph
          size={13}
          aria-hidden="true"
          className={status.phase === "syncing" ? "sync-footer__spin" : undefined}
        />
        <span className="sync-footer__text" role="status">
          {line.text}
        </span>
        {line.bar !== null ? (
          <progress
            className="sync-footer__bar"
            aria-label={syncStatusTexts.progressLabel}
            max={1}
            value={line.bar}
          />
        ) : null}
      </button>
      <button
        ref={trigger}
        type="button"
        className="icon-button sync-footer__menu-button"
        aria-label={syncStatusTexts.menu}
        title={syncStatusTexts.menu}
        aria-haspopup="menu"
        aria-expanded={menuOpen}
        onClick={() => setMenuOpen(!menuOpen)}
      >
        <ChevronUp size={13} aria-hidden="true" />
      </button>
      {menuOpen ? <FooterMenu store={store} onClose={close} /> : null}
    </span>
  );
}

export function SyncFooter() {
  const sync = useSyncServices();
  return sync === null ? null : <Footer store={sync.store} />;
}
