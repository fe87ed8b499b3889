// A Wisp block drawn in an editable view: its conversation, kept in the block's own JSON, asked
// through the route chosen in Settings. The block has no sources: it asks from the question alone.

import { createRoot } from "react-dom/client";
import type { BlockRenderContext, RenderedBlock } from "../../../editor/surface/block-kinds";
import { WispConversation } from "../../conversation/conversation";
import { wispRoute } from "../../model/route-store";
import type { AnswerPort, AnswerSource } from "../../responder/answer-port";
import { ConversationView } from "../conversation-view";
import { BlockThreadStore } from "./block-thread-store";

export function renderWispBlock(
  context: BlockRenderContext,
  answerer: AnswerPort | AnswerSource = wispRoute(),
): RenderedBlock {
  const dom = document.createElement("div");
  dom.className = "wisp-block";
  const store = new BlockThreadStore(context);
  const conversation = new WispConversation({ answerer });
  void conversation.setStore(store);
  const root = createRoot(dom);
  root.render(<ConversationView conversation={conversation} variant="block" />);
  return {
    dom,
    // The block's own writes keep the conversation on screen; any other change draws it anew.
    update: (next) => store.adopt(next),
    destroy: () => {
      // The block is being drawn anew or taken away, inside the editor's own update: an answer
      // still arriving is stopped without writing (the block reads it back as unfinished).
      void conversation.setStore(null);
      conversation.stop();
      conversation.dispose();
      // The editor may take the widget away while React is still handling an event in it.
      queueMicrotask(() => root.unmount());
    },
  };
}
