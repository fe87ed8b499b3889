// The small toolbar above a selection: the selection toolbar's entries of the editor command
// registry (Bold, Italic, Link, Private) and Ask. It floats over the writing surface at the
// selection's first line and follows it as the document scrolls.

import type { EditorView } from "@codemirror/view";
import { Sparkles, type LucideIcon } from "lucide-react";
import { useLayoutEffect, useRef, useState, type KeyboardEvent } from "react";
import { commandIcon } from "../../commands/command-icons";
import {
  drawnCommand,
  runFromToolbar,
  selectionToolbarCommands,
} from "../../commands/toolbar-entries";
import { useSurfaceValue, useSurfaceView } from "../toolbar/use-surface";
import { selectionToolbarTexts as texts } from "./messages";
import { rangeTouchesPrivate } from "../private/private-ranges";
import {
  dismissSelectionToolbar,
  selectionToolbarTarget,
  type SelectionToolbarTarget,
} from "./selection-toolbar-state";
import "./selection-toolbar.css";

const sameTarget = (a: SelectionToolbarTarget | null, b: SelectionToolbarTarget | null) =>
  a === b || (a !== null && b !== null && a.from === b.from && a.to === b.to);

/** Pixels between the toolbar and the line it stands over. */
const gap = 6;

interface Placement {
  readonly top: number;
  readonly left: number;
}

/** Where the toolbar goes inside its positioned parent, or null when the selection is not in view. */
function placement(view: EditorView, target: SelectionToolbarTarget, toolbar: HTMLElement) {
  const parent = toolbar.offsetParent;
  if (!(parent instanceof HTMLElement)) return null;
  const start = view.coordsAtPos(target.from, 1);
  const end = view.coordsAtPos(target.to, -1);
  const box = parent.getBoundingClientRect();
  if (start === null && end === null) return null;
  if ((end?.bottom ?? Infinity) < box.top || (start?.top ?? -Infinity) > box.bottom) return null;
  // Client coordinates may be scaled (interface zoom) against the parent's own pixels.
  const scale = parent.offsetWidth > 0 ? box.width / parent.offsetWidth || 1 : 1;
  const anchor = start ?? end;
  if (anchor === null) return null;
  const lineTop = (anchor.top - box.top) / scale;
  const above = lineTop - toolbar.offsetHeight - gap;
  const top = above >= 0 ? above : (anchor.bottom - box.top) / scale + gap;
  const left = (anchor.left - box.left) / scale;
  const maxLeft = Math.max(0, parent.clientWidth - toolbar.offsetWidth);
  const maxTop = Math.max(0, parent.clientHeight - toolbar.offsetHeight);
  return { top: Math.min(Math.max(0, top), maxTop), left: Math.min(Math.max(0, left), maxLeft) };
}

function Action({
  label,
  title,
  icon: Icon,
  showLabel = false,
  disabledReason = null,
  handsOver,
  onRun,
}: {
  label: string;
  title?: string;
  icon: LucideIcon;
  showLabel?: boolean;
  disabledReason?: string | null;
  /** For Ask: whether the selection goes along to Wisp. */
  handsOver?: boolean;
  onRun: () => void;
}) {
  const disabled = disabledReason !== null;
  return (
    <button
      type="button"
      className="selection-toolbar__button"
      aria-label={showLabel ? undefined : label}
      aria-disabled={disabled || undefined}
      data-hands-over={handsOver === undefined ? undefined : String(handsOver)}
      title={disabledReason ?? title ?? label}
      onMouseDown={(event) => event.preventDefault()}
      onClick={() => {
        if (!disabled) onRun();
      }}
    >
      <Icon size={16} aria-hidden="true" />
      {showLabel ? <span>{label}</span> : null}
    </button>
  );
}

export function SelectionToolbar({
  documentId,
  handsOver = false,
  onAsk,
}: {
  documentId: string;
  /** True when Ask hands a selection without Private text to Wisp as a source. */
  handsOver?: boolean;
  /** Opens Wisp beside the document (with the selection, where it may be handed over). */
  onAsk: () => void;
}) {
  const view = useSurfaceView(documentId);
  const target = useSurfaceValue(
    documentId,
    (current) => (current === undefined ? null : selectionToolbarTarget(current.state)),
    sameTarget,
  );
  const toolbar = useRef<HTMLDivElement>(null);
  const [place, setPlace] = useState<Placement | null>(null);

  useLayoutEffect(() => {
    const element = toolbar.current;
    if (view === undefined || target === null || element === null) return;
    const update = () => setPlace(placement(view, target, element));
    update();
    const parent = element.parentElement;
    parent?.addEventListener("scroll", update, { capture: true, passive: true });
    window.addEventListener("resize", update);
    return () => {
      parent?.removeEventListener("scroll", update, { capture: true });
      window.removeEventListener("resize", update);
      setPlace(null);
    };
  }, [view, target]);

  if (view === undefined || target === null) return null;

  const touchesPrivate = rangeTouchesPrivate(view.state, target.from, target.to);
  const askTitle = touchesPrivate
    ? texts.askPrivate
    : handsOver
      ? texts.askWithSelection
      : texts.askWithoutText;
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key !== "Escape") return;
    event.preventDefault();
    event.stopPropagation();
    dismissSelectionToolbar(view);
    view.focus();
  };

  return (
    <div
      ref={toolbar}
      className="selection-toolbar"
      role="toolbar"
      aria-label={texts.label}
      style={place === null ? { visibility: "hidden" } : { top: place.top, left: place.left }}
      onKeyDown={onKeyDown}
    >
      {selectionToolbarCommands().map((command) => {
        const entry = drawnCommand(view, command);
        return (
          <Action
            key={command.id}
            label={command.id === "private.selection" ? texts.private : command.label}
            title={command.description}
            icon={commandIcon(command.id)}
            disabledReason={entry.disabledReason}
            onRun={() => runFromToolbar(view, command)}
          />
        );
      })}
      <Action
        label={texts.ask}
        title={askTitle}
        icon={Sparkles}
        showLabel
        handsOver={handsOver && !touchesPrivate}
        onRun={onAsk}
      />
    </div>
  );
}
