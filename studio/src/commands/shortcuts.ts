// Keyboard shortcuts of the registry. Every entry with a shortcut and an action is bound; its key
// is always taken from the editor (a disabled command must not fall through to some other
// binding), and the action runs only when the entry is available.

import { Prec, type Extension } from "@codemirror/state";
import { keymap, type KeyBinding } from "@codemirror/view";
import { contextFor, runCommand } from "./define";
import { shortcutKeyNames } from "./messages";
import { paragraphKeys } from "./paragraph-moves";
import { editorCommands } from "./registry";
import type { EditorCommand } from "./types";

export function commandKeyBindings(commands: readonly EditorCommand[]): KeyBinding[] {
  return commands.flatMap((command) =>
    command.shortcut !== undefined && command.execute !== undefined
      ? [
          {
            key: command.shortcut,
            preventDefault: true,
            run: (view) => {
              runCommand(command, contextFor(view));
              return true;
            },
          },
        ]
      : [],
  );
}

export function commandShortcuts(commands: readonly EditorCommand[] = editorCommands): Extension {
  return Prec.high(keymap.of([...commandKeyBindings(commands), ...paragraphKeys]));
}

export function isApplePlatform(): boolean {
  return typeof navigator !== "undefined" && /Mac|iPhone|iPad/.test(navigator.platform);
}

/**
 * "Mod-Alt-1" drawn as "Ctrl+Alt+1", or on Apple systems as the Command and Option symbols
 * followed by "1".
 */
export function shortcutLabel(shortcut: string, apple: boolean = isApplePlatform()): string {
  // The key itself may be "-", so the last part is whatever follows the last modifier.
  const parts = shortcut.split(/-(?=.)/);
  const key = parts.pop() ?? "";
  const names = apple ? shortcutKeyNames.symbols : shortcutKeyNames.words;
  const modifiers = parts.map((part) => names[part as keyof typeof names] ?? part);
  const shown = key.length === 1 ? key.toUpperCase() : key;
  return apple ? [...modifiers, shown].join("") : [...modifiers, shown].join("+");
}
