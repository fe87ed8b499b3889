// Wisp in the right panel: a conversation kept nowhere, beside the document. A selection the
// editor hands over arrives here as an attached source.

import { useStore } from "../../shell/use-store";
import { ConversationView, NewConversationButton } from "./conversation-view";
import { useWispWindow } from "./use-wisp-window";

export function WispPanel() {
  const wisp = useWispWindow();
  const catalog = useStore(wisp.catalog);
  return (
    <div className="wisp-panel">
      <ConversationView
        conversation={wisp.panel}
        variant="panel"
        attachments={wisp.panelSources}
        catalog={catalog}
        header={<NewConversationButton conversation={wisp.panel} />}
      />
    </div>
  );
}
