// "Sync now", "Pause" and "Resume" as entries of the command registry, so every menu that lists
// the registry offers them. They act through the window's sync capability and say why not when
// sync is not set up, off, or already in the state asked for.

import { available, defineCommand, disabled } from "../commands/define";
import type { CommandHost } from "../commands/window-command-host";
import type { CommandStatus, EditorCommand } from "../commands/types";
import { syncCommandTexts } from "./messages";

function syncCheck(host: CommandHost, wanted: "now" | "pause" | "resume"): CommandStatus {
  const state = host.sync?.state ?? "unset";
  if (state === "unset") return disabled(syncCommandTexts.notSetUp);
  if (state === "off") return disabled(syncCommandTexts.notRunning);
  if (wanted === "pause" && state === "paused") return disabled(syncCommandTexts.alreadyPaused);
  if (wanted === "resume" && state !== "paused") return disabled(syncCommandTexts.notPaused);
  return available;
}

const entries = [
  {
    id: "sync.now",
    label: syncCommandTexts.syncNow,
    description: syncCommandTexts.syncNowDescription,
    wanted: "now",
    keywords: ["sync", "now", "server", "upload", "download"],
  },
  {
    id: "sync.pause",
    label: syncCommandTexts.pause,
    description: syncCommandTexts.pauseDescription,
    wanted: "pause",
    keywords: ["sync", "pause", "stop"],
  },
  {
    id: "sync.resume",
    label: syncCommandTexts.resume,
    description: syncCommandTexts.resumeDescription,
    wanted: "resume",
    keywords: ["sync", "resume", "continue"],
  },
] as const;

export const syncCommands: readonly EditorCommand[] = entries.map(
  ({ id, label, description, wanted, keywords }, index) =>
    defineCommand({
      id,
      label,
      description,
      category: "tavo",
      kind: "immediate",
      scope: "document",
      keywords,
      surfaces: { advanced: { order: 110 + index } },
      readOnlyAllowed: true,
      check: ({ host }) => syncCheck(host, wanted),
      act: ({ host }) => {
        if (wanted === "now") host.sync?.now();
        else if (wanted === "pause") host.sync?.pause();
        else host.sync?.resume();
      },
    }),
);
