// The `tavo-quarry` block in an editable view: a session started from the block's saved
// fields. "Save state", and every spin that discovers an item, writes the block back; a source
// this block wrote itself keeps the session running rather than drawing the block anew.

import { useEffect, useState } from "react";
import { createRoot } from "react-dom/client";
import type { BlockRenderContext, RenderedBlock } from "../editor/surface/block-kinds";
import { readQuarryBlock, writeQuarryBlock, type QuarryBlockState } from "./block-source";
import { catalogueClient, type CommandCall } from "./catalogue-address";
import type { CatalogueClient } from "./catalogue-client";
import { quarryBlockTexts } from "./messages";
import type { QuarrySession } from "./quarry-session";
import { QuarryView } from "./quarry-view";
import { createQuarrySession } from "./session-factory";

interface BlockLink {
  /** The block's source as the document holds it now. */
  source: string;
  /** The last source this block wrote. */
  written: string | null;
  write: (text: string) => void;
}

function copyText(text: string): void {
  void navigator.clipboard?.writeText(text).catch(() => undefined);
}

function saveSelection(session: QuarrySession, link: BlockLink): boolean {
  const state = session.getSnapshot();
  const text = writeQuarryBlock(link.source, {
    item: state.item,
    mode: state.mode,
    minutes: state.minutes[state.mode],
    entrance: state.entrance,
  });
  if (text === null) return false;
  if (text !== link.source) {
    link.written = text;
    link.write(text);
  }
  return true;
}

function QuarryBlockView({
  block,
  client,
  link,
}: {
  block: QuarryBlockState;
  client: CatalogueClient | null;
  link: BlockLink;
}) {
  const [status, setStatus] = useState<string | null>(null);
  const [session] = useState(() =>
    createQuarrySession(client, {
      start: block.start,
      onDiscovered: () => {
        if (saveSelection(session, link)) setStatus(quarryBlockTexts.saved);
      },
    }),
  );
  useEffect(() => {
    void session.load();
    return () => session.dispose();
  }, [session]);
  const connect =
    client === null ? (
      <p className="quarry__note">{quarryBlockTexts.connectCatalogue}</p>
    ) : undefined;
  return (
    <section className="quarry-block" aria-label={quarryBlockTexts.label}>
      <QuarryView session={session} spinSlot={connect}>
        <button
          type="button"
          className="quarry__button"
          onClick={() => {
            if (saveSelection(session, link)) setStatus(quarryBlockTexts.saved);
          }}
        >
          {quarryBlockTexts.saveState}
        </button>
        {block.url === null ? null : (
          <button
            type="button"
            className="quarry__button"
            onClick={() => copyText(block.url ?? "")}
          >
            {quarryBlockTexts.copyLink}
          </button>
        )}
      </QuarryView>
      {status === null ? null : (
        <p className="quarry__note quarry-block__status" role="status">
          {status}
        </p>
      )}
    </section>
  );
}

export function renderQuarryBlock(
  context: BlockRenderContext,
  client: CatalogueClient | null,
): RenderedBlock {
  const dom = document.createElement("div");
  const block = readQuarryBlock(context.block.source);
  if (block === null) {
    dom.className = "quarry-block quarry-block--invalid";
    dom.textContent = quarryBlockTexts.invalidSource;
    return { dom };
  }
  const link: BlockLink = {
    source: context.block.source,
    written: null,
    write: (text) => context.replaceSource(text),
  };
  const root = createRoot(dom);
  root.render(<QuarryBlockView block={block} client={client} link={link} />);
  return {
    dom,
    destroy: () => root.unmount(),
    update: (next) => {
      // Only the block's own write keeps the running session; any other change draws it anew.
      if (next.block.source !== link.written) return false;
      link.source = next.block.source;
      link.write = (text) => next.replaceSource(text);
      return true;
    },
  };
}

/** Draws the block once this build's catalogue (or its absence) is known. */
export async function renderQuarryBlockWith(
  context: BlockRenderContext,
  call: CommandCall,
): Promise<RenderedBlock> {
  return renderQuarryBlock(context, await catalogueClient(call));
}
