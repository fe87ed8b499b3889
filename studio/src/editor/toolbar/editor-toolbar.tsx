// The toolbar above a document's writing surface. It draws the main toolbar's entries of the
// editor command registry, group by group in their order, each with its state and reason. A
// ResizeObserver follows its width and the tier decides which groups show their words, fold into
// a menu or move into the overflow menu.

import { ChevronDown, Ellipsis, Expand, Search, type LucideIcon } from "lucide-react";
import { useLayoutEffect, useRef, useState, type KeyboardEvent, type RefObject } from "react";
import { commandIcon } from "../../commands/command-icons";
import {
  drawnCommand,
  mainGroupCommands,
  mainToolbarSignature,
  runFromToolbar,
  type DrawnCommand,
} from "../../commands/toolbar-entries";
import type { MainGroup } from "../../commands/types";
import type { EditorBuffer } from "../editor-buffer";
import { openFindDialog } from "../find/find-state";
import { toolbarTexts } from "./messages";
import {
  groupPresentation,
  toolbarGroups,
  toolbarTier,
  type ToolbarGroup,
  type ToolbarTier,
} from "./tiers";
import { ToolbarMenu, type ToolbarMenuItem } from "./toolbar-menu";
import { useSurfaceValue, useSurfaceView } from "./use-surface";
import "./toolbar.css";

const iconSize = 16;

function useTier(element: RefObject<HTMLElement | null>): ToolbarTier {
  const [tier, setTier] = useState<ToolbarTier>("full");
  useLayoutEffect(() => {
    const target = element.current;
    if (target === null) return;
    const measure = () => setTier(toolbarTier(target.clientWidth));
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(target);
    return () => observer.disconnect();
  }, [element]);
  return tier;
}

/** Left, Right, Home and End move between the toolbar's own buttons. */
function moveAmongTools(event: KeyboardEvent<HTMLElement>) {
  const keys = ["ArrowLeft", "ArrowRight", "Home", "End"];
  if (!keys.includes(event.key) || !(event.target instanceof HTMLElement)) return;
  if (event.target.closest("[role='menu']")) return;
  const tools = [
    ...event.currentTarget.querySelectorAll<HTMLElement>("[data-toolbar-item]:not(:disabled)"),
  ];
  const index = tools.indexOf(event.target);
  if (index < 0) return;
  const next =
    event.key === "Home"
      ? 0
      : event.key === "End"
        ? tools.length - 1
        : (index + (event.key === "ArrowRight" ? 1 : -1) + tools.length) % tools.length;
  tools[next]?.focus();
  event.preventDefault();
}

function ToolButton({
  label,
  icon: Icon,
  showLabel,
  pressed,
  disabledReason,
  onRun,
}: {
  label: string;
  icon: LucideIcon;
  showLabel: boolean;
  pressed?: boolean;
  disabledReason?: string | null;
  onRun: () => void;
}) {
  const disabled = disabledReason != null;
  return (
    <button
      type="button"
      className="toolbar__button"
      data-toolbar-item=""
      aria-label={showLabel ? undefined : label}
      aria-pressed={pressed}
      aria-disabled={disabled || undefined}
      title={disabledReason ?? label}
      // The editor keeps the focus and its selection while a tool is pressed with the mouse.
      onMouseDown={(event) => event.preventDefault()}
      onClick={() => {
        if (!disabled) onRun();
      }}
    >
      <Icon size={iconSize} aria-hidden="true" />
      {showLabel ? <span>{label}</span> : null}
    </button>
  );
}

interface ToolbarActions {
  readonly totalFocus: boolean;
  /** The registry's entries of a group with their state; none before the editor is shown. */
  entries(group: MainGroup): DrawnCommand[];
  run(entry: DrawnCommand): void;
  toggleFocus(): void;
}

/** Groups whose tools keep their words while the tier allows it; the others draw icons. */
const wordyGroups: ReadonlySet<ToolbarGroup> = new Set(["link", "review", "output", "view"]);

/** Groups that fold into a menu of their own choose one entry of several. */
const choiceGroups: ReadonlySet<ToolbarGroup> = new Set(["block-style", "view"]);

function EntryIcon({ entry }: { entry: DrawnCommand }) {
  const Icon = commandIcon(entry.command.id);
  return <Icon size={iconSize} aria-hidden="true" />;
}

function menuItem(entry: DrawnCommand, actions: ToolbarActions, choice: boolean): ToolbarMenuItem {
  return {
    key: entry.command.id,
    label: entry.command.label,
    icon: <EntryIcon entry={entry} />,
    kind: choice ? "radio" : entry.pressed !== undefined ? "check" : "action",
    checked: choice ? entry.pressed === true : entry.pressed,
    disabledReason: entry.disabledReason,
    run: () => actions.run(entry),
  };
}

function focusItem(actions: ToolbarActions): ToolbarMenuItem {
  return {
    key: "focus",
    label: toolbarTexts.totalFocus,
    icon: <Expand size={iconSize} aria-hidden="true" />,
    kind: "check",
    checked: actions.totalFocus,
    run: actions.toggleFocus,
  };
}

/** What a group puts into the overflow menu when its tier sends it there. */
function overflowItems(group: ToolbarGroup, actions: ToolbarActions): ToolbarMenuItem[] {
  if (group === "focus") return [focusItem(actions)];
  return actions.entries(group).map((entry) => menuItem(entry, actions, choiceGroups.has(group)));
}

/** Entries that always start in the overflow menu, whatever the tier. */
function alwaysOverflowed(group: ToolbarGroup, actions: ToolbarActions): ToolbarMenuItem[] {
  if (group === "focus") return [];
  return actions
    .entries(group)
    .filter((entry) => entry.command.surfaces.main?.overflow === true)
    .map((entry) => menuItem(entry, actions, false));
}

function GroupTools({
  group,
  tier,
  actions,
}: {
  group: ToolbarGroup;
  tier: ToolbarTier;
  actions: ToolbarActions;
}) {
  const presentation = groupPresentation(group, tier);
  if (group === "focus")
    return (
      <ToolButton
        label={toolbarTexts.totalFocus}
        icon={Expand}
        showLabel={false}
        pressed={actions.totalFocus}
        onRun={actions.toggleFocus}
      />
    );
  const entries = actions
    .entries(group)
    .filter((entry) => entry.command.surfaces.main?.overflow !== true);
  if (presentation === "menu" && choiceGroups.has(group)) {
    const chosen = entries.find((entry) => entry.pressed === true) ?? entries[0];
    if (chosen === undefined) return null;
    return (
      <ToolbarMenu
        label={group === "view" ? toolbarTexts.views : toolbarTexts.blockStyle}
        items={entries.map((entry) => menuItem(entry, actions, true))}
        button={
          <>
            <EntryIcon entry={chosen} />
            <span>{chosen.command.label}</span>
            <ChevronDown size={14} aria-hidden="true" />
          </>
        }
      />
    );
  }
  const labelled = presentation === "labelled" && wordyGroups.has(group);
  return (
    <>
      {entries.map((entry) => (
        <ToolButton
          key={entry.command.id}
          label={entry.command.label}
          icon={commandIcon(entry.command.id)}
          showLabel={labelled}
          pressed={entry.pressed}
          disabledReason={entry.disabledReason}
          onRun={() => actions.run(entry)}
        />
      ))}
    </>
  );
}

/** What the toolbar needs of a document's buffer. */
export type ToolbarDocument = Pick<EditorBuffer, "id" | "state" | "dispatch">;

export function EditorToolbar({
  buffer,
  totalFocus,
  onToggleTotalFocus,
}: {
  buffer: ToolbarDocument;
  totalFocus: boolean;
  onToggleTotalFocus: () => void;
}) {
  const view = useSurfaceView(buffer.id);
  // Redrawn when what an entry would say changes, not on every keystroke.
  useSurfaceValue(buffer.id, (current) =>
    current === undefined ? "" : mainToolbarSignature(current),
  );
  const root = useRef<HTMLDivElement>(null);
  const tier = useTier(root);

  const actions: ToolbarActions = {
    totalFocus,
    entries: (group) =>
      view === undefined ? [] : mainGroupCommands(group).map((c) => drawnCommand(view, c)),
    run: (entry) => {
      if (view !== undefined) runFromToolbar(view, entry.command);
    },
    toggleFocus: onToggleTotalFocus,
  };
  const overflow = toolbarGroups.flatMap((group) =>
    groupPresentation(group, tier) === "overflow"
      ? overflowItems(group, actions)
      : alwaysOverflowed(group, actions),
  );

  return (
    <div
      ref={root}
      className="toolbar"
      role="toolbar"
      aria-label={toolbarTexts.label}
      data-tier={tier}
      onKeyDown={moveAmongTools}
    >
      {toolbarGroups.map((group) =>
        groupPresentation(group, tier) === "overflow" ? null : (
          <div key={group} className="toolbar__group" data-group={group}>
            <GroupTools group={group} tier={tier} actions={actions} />
          </div>
        ),
      )}
      <div className="toolbar__spacer" />
      <div className="toolbar__group" data-group="find">
        <ToolButton
          label={toolbarTexts.find}
          icon={Search}
          showLabel={false}
          onRun={() => {
            if (view !== undefined) openFindDialog(view);
          }}
        />
      </div>
      {overflow.length > 0 ? (
        <ToolbarMenu
          label={toolbarTexts.more}
          items={overflow}
          button={<Ellipsis size={iconSize} aria-hidden="true" />}
        />
      ) : null}
    </div>
  );
}
