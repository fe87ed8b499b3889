// The Wisp tab: one conversation kept in the open Vault's threads (the newest resumed when the tab
// first has a Vault), with sources from that Vault and "New conversation".

import { useStore } from "../../shell/use-store";
import { wispSurfaceTexts as texts } from "../messages";
import { ConversationView, NewConversationButton } from "./conversation-view";
import { useWispWindow } from "./use-wisp-window";

export function WispPage() {
  const wisp = useWispWindow();
  const catalog = useStore(wisp.catalog);
  const { title } = useStore(wisp.tab);
  return (
    <section className="wisp-page" aria-label={texts.wisp}>
      <ConversationView
        conversation={wisp.tab}
        variant="tab"
        attachments={wisp.tabSources}
        catalog={catalog}
        header={
          <>
            <h1 className="wisp-page__title">{title ?? texts.wisp}</h1>
            <NewConversationButton conversation={wisp.tab} />
          </>
        }
      />
    </section>
  );
}
