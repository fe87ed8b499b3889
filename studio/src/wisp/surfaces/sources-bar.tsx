// The sources a question will be asked from: the attached ones as chips, the sentence about any
// that could not be confirmed, and "Add a source" listing the open Vault's documents not yet
// attached.

import { FileText, Plus, X } from "lucide-react";
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { useStore } from "../../shell/use-store";
import { removeSourceLabel, wispSurfaceTexts as texts, wispTexts } from "../messages";
import type { SourceAttachments } from "./source-attachments";
import { offersLeft, type SourceCatalog } from "./source-catalog";

/** Up and Down move between the offered documents; Escape closes the list. */
function moveFocus(event: KeyboardEvent<HTMLElement>, close: () => void): void {
  if (event.key === "Escape") {
    event.preventDefault();
    event.stopPropagation();
    close();
    return;
  }
  if (event.key !== "ArrowDown" && event.key !== "ArrowUp") return;
  const items = [...event.currentTarget.querySelectorAll<HTMLButtonElement>("[role=menuitem]")];
  if (items.length === 0) return;
  event.preventDefault();
  const at = items.indexOf(document.activeElement as HTMLButtonElement);
  const step = event.key === "ArrowDown" ? 1 : -1;
  items[(at + step + items.length) % items.length]?.focus();
}

function AddSource({
  catalog,
  attachments,
}: {
  catalog: SourceCatalog;
  attachments: SourceAttachments;
}) {
  const { vaultId, offers } = useStore(catalog);
  useStore(attachments);
  const [open, setOpen] = useState(false);
  const opener = useRef<HTMLButtonElement>(null);
  const menu = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (open) menu.current?.querySelector<HTMLElement>("[role=menuitem]")?.focus();
  }, [open]);
  if (vaultId === null)
    return <p className="wisp-sources__hint">{wispTexts.openVaultToAddSource}</p>;
  const left = offersLeft(offers, (id) => attachments.has(id));
  const close = () => {
    setOpen(false);
    opener.current?.focus();
  };
  return (
    // Keys are handled around both the button and the list, so Escape closes an empty list too.
    <div
      className="wisp-sources__add"
      onKeyDown={open ? (event) => moveFocus(event, close) : undefined}
    >
      <button
        ref={opener}
        type="button"
        className="button wisp-sources__add-button"
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen(!open)}
      >
        <Plus size={14} aria-hidden="true" />
        {wispTexts.addSource}
      </button>
      {open ? (
        <div ref={menu} className="wisp-sources__menu" role="menu" aria-label={wispTexts.addSource}>
          {left.length === 0 ? (
            <p className="wisp-sources__none">{wispTexts.nothingLeftToAdd}</p>
          ) : (
            left.map((offer) => (
              <button
                key={offer.sourceId}
                type="button"
                role="menuitem"
                className="wisp-sources__offer"
                data-source-id={offer.sourceId}
                onClick={() => {
                  const source = catalog.source(offer.sourceId);
                  if (source !== null) void attachments.attach(source);
                  close();
                }}
              >
                <FileText size={14} aria-hidden="true" />
                {offer.name}
              </button>
            ))
          )}
        </div>
      ) : null}
    </div>
  );
}

export function SourcesBar({
  catalog,
  attachments,
}: {
  catalog: SourceCatalog | null;
  attachments: SourceAttachments;
}) {
  const { attached, failure } = useStore(attachments);
  return (
    <section className="wisp-sources" aria-label={texts.sources}>
      {attached.length === 0 ? (
        <p className="wisp-sources__nothing">{wispTexts.usingNothing}</p>
      ) : (
        <ul className="wisp-sources__chips">
          {attached.map(({ source, confirming }) => (
            <li
              key={source.sourceId}
              className="wisp-chip"
              data-source-id={source.sourceId}
              data-confirming={confirming ? "" : undefined}
            >
              <FileText size={14} aria-hidden="true" />
              <span className="wisp-chip__name">{source.name}</span>
              {confirming ? (
                <span className="wisp-chip__status"> {wispTexts.stillBeingConfirmed}</span>
              ) : null}
              <button
                type="button"
                className="icon-button wisp-chip__remove"
                aria-label={removeSourceLabel(source.name)}
                title={removeSourceLabel(source.name)}
                onClick={() => attachments.remove(source.sourceId)}
              >
                <X size={14} aria-hidden="true" />
              </button>
            </li>
          ))}
        </ul>
      )}
      {failure !== null ? (
        <p className="wisp-sources__failure" role="alert">
          {failure}
        </p>
      ) : null}
      {catalog !== null ? <AddSource catalog={catalog} attachments={attachments} /> : null}
    </section>
  );
}
