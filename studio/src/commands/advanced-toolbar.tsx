// The Advanced Toolbar of the right panel: every entry offered there, with whether it applies to
// the document the writer last worked in and, when not, why.

import { commandIcon } from "./command-icons";
import { keepEditorFocus, reasonOf } from "./command-row";
import { hostFor, windowCommandHost } from "./command-host";
import { commandTarget } from "./command-target";
import { contextFor, runCommand } from "./define";
import { advancedToolbarTexts } from "./messages";
import { commandsOn } from "./registry";
import { shortcutLabel } from "./shortcuts";
import { useStore } from "../shell/use-store";
import "./commands.css";

export function AdvancedToolbar() {
  const { view } = useStore(commandTarget);
  const windowHost = useStore(windowCommandHost);
  if (view === null || !view.dom.isConnected) {
    return <p className="panel__placeholder">{advancedToolbarTexts.noDocument}</p>;
  }
  const state = view.state;
  const environment = { state, host: hostFor(state, windowHost) };
  return (
    <section className="advanced-toolbar" aria-label={advancedToolbarTexts.label}>
      {commandsOn("advanced").map((command) => {
        const status = command.evaluate(environment);
        const reason = reasonOf(status);
        const Icon = commandIcon(command.id);
        const toggle = command.kind === "toggle";
        const active = status.status === "available" && status.active === true;
        return (
          <button
            key={command.id}
            type="button"
            className="advanced-toolbar__item"
            data-command-id={command.id}
            data-status={status.status}
            disabled={reason !== null}
            aria-pressed={toggle ? active : undefined}
            title={reason ?? command.description}
            onMouseDown={keepEditorFocus}
            onClick={() => {
              runCommand(command, contextFor(view));
              view.focus();
            }}
          >
            <Icon className="advanced-toolbar__icon" aria-hidden="true" size={16} />
            <span className="advanced-toolbar__text">
              <span className="advanced-toolbar__label">{command.label}</span>
              <span
                className={
                  reason === null ? "advanced-toolbar__description" : "advanced-toolbar__reason"
                }
              >
                {reason ?? command.description}
              </span>
            </span>
            {command.shortcut !== undefined ? (
              <kbd className="advanced-toolbar__shortcut">{shortcutLabel(command.shortcut)}</kbd>
            ) : null}
          </button>
        );
      })}
    </section>
  );
}
