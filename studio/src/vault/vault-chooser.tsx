// The Vault chooser at the foot of the workspace navigation: the open Vault, the known Vaults to
// switch to or forget, and opening, creating or disconnecting a Vault.

import { useEffect, useRef, useState } from "react";
import { Icon } from "../shell/icons";
import { useVault } from "../shell/providers";
import { useStore } from "../shell/use-store";
import { chooserTexts } from "./messages";

export function VaultChooser() {
  const vault = useVault();
  const snapshot = useStore(vault);
  const [expanded, setExpanded] = useState(false);
  const ref = useRef<HTMLDivElement>(null);
  const open = snapshot.vault.phase === "open" ? snapshot.vault.descriptor : null;

  useEffect(() => {
    if (!expanded) return;
    const onPointer = (event: PointerEvent) => {
      if (!ref.current?.contains(event.target as Node)) setExpanded(false);
    };
    document.addEventListener("pointerdown", onPointer);
    return () => document.removeEventListener("pointerdown", onPointer);
  }, [expanded]);

  const run = (action: () => unknown) => {
    setExpanded(false);
    void action();
  };

  const names = snapshot.registry.vaults.map((v) => v.name);
  const repeated = (name: string) => names.indexOf(name) !== names.lastIndexOf(name);

  return (
    <div className="vault-chooser" ref={ref}>
      {snapshot.notice !== null ? (
        <p className="vault-chooser__notice" role="alert">
          {snapshot.notice}
        </p>
      ) : null}
      <button
        type="button"
        id="vault-chooser"
        className="vault-chooser__current"
        aria-expanded={expanded}
        aria-controls="vault-chooser-menu"
        aria-label={`${chooserTexts.label}: ${open?.name ?? chooserTexts.noVault}`}
        onClick={() => setExpanded((value) => !value)}
        onKeyDown={(event) => {
          if (event.key === "Escape") setExpanded(false);
        }}
      >
        <span className="vault-chooser__name" data-vault-name={open?.name ?? ""}>
          {open?.name ?? chooserTexts.noVault}
        </span>
        <Icon name="menu" />
      </button>
      {expanded ? (
        <div
          id="vault-chooser-menu"
          className="popup vault-chooser__menu"
          role="group"
          aria-label={chooserTexts.label}
          onKeyDown={(event) => {
            if (event.key === "Escape") {
              setExpanded(false);
              document.getElementById("vault-chooser")?.focus();
            }
          }}
        >
          {!vault.available ? (
            <p className="vault-chooser__notice">{chooserTexts.unavailable}</p>
          ) : null}
          {snapshot.registry.vaults.length > 0 ? (
            <ul className="vault-chooser__list" aria-label={chooserTexts.knownVaults}>
              {snapshot.registry.vaults.map((known) => {
                const isOpen = known.vaultId === open?.vaultId;
                return (
                  <li
                    key={known.vaultId}
                    className="vault-chooser__item"
                    data-open={isOpen ? "" : undefined}
                  >
                    <button
                      type="button"
                      className="vault-chooser__switch"
                      aria-current={isOpen ? "true" : undefined}
                      aria-label={chooserTexts.switchTo(known.name)}
                      onClick={() => run(() => vault.switchTo(known.vaultId))}
                    >
                      <span>{known.name}</span>
                      {repeated(known.name) ? (
                        <span className="vault-chooser__root">{known.root}</span>
                      ) : null}
                    </button>
                    <div
                      className="vault-chooser__item-actions"
                      role="group"
                      aria-label={chooserTexts.actionsFor(known.name)}
                    >
                      <button
                        type="button"
                        className="text-button"
                        disabled={isOpen}
                        onClick={() => run(() => vault.removeFromList(known.vaultId))}
                      >
                        {chooserTexts.remove}
                      </button>
                      <button
                        type="button"
                        className="text-button"
                        disabled={isOpen}
                        onClick={() => run(() => vault.retire(known.vaultId))}
                      >
                        {isOpen ? chooserTexts.disconnectFirst : chooserTexts.retire}
                      </button>
                    </div>
                  </li>
                );
              })}
            </ul>
          ) : null}
          <div className="vault-chooser__actions">
            <button
              type="button"
              className="menu-button"
              onClick={() => run(() => vault.chooseAndOpen())}
            >
              {chooserTexts.openAnother}
            </button>
            <button
              type="button"
              className="menu-button"
              onClick={() => run(() => vault.chooseAndCreate())}
            >
              {chooserTexts.create}
            </button>
            {open !== null ? (
              <button
                type="button"
                className="menu-button"
                onClick={() => run(() => vault.closeVault())}
              >
                {chooserTexts.disconnect}
              </button>
            ) : null}
          </div>
        </div>
      ) : null}
    </div>
  );
}
