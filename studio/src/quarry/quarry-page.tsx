// The Quarry tab: one session for as long as the tab is shown, reaching the catalogue this
// build configures (or showing that there is none, without any request).

import { useEffect, useState } from "react";
import { useServices } from "../shell/providers";
import { catalogueClient } from "./catalogue-address";
import { quarryTexts } from "./messages";
import type { QuarrySession } from "./quarry-session";
import { QuarryView } from "./quarry-view";
import { createQuarrySession } from "./session-factory";

export function QuarryPage() {
  const services = useServices();
  const [session, setSession] = useState<QuarrySession | null>(null);
  useEffect(() => {
    let live = true;
    let created: QuarrySession | null = null;
    void catalogueClient(services.call).then((client) => {
      if (!live) return;
      created = createQuarrySession(client);
      setSession(created);
      void created.load();
    });
    return () => {
      live = false;
      created?.dispose();
    };
  }, [services]);
  return (
    <section className="quarry-page" aria-label={quarryTexts.label}>
      <h1 className="quarry-page__title">{quarryTexts.title}</h1>
      {session === null ? (
        <p className="quarry__note" aria-busy="true">
          {quarryTexts.loading}
        </p>
      ) : (
        <QuarryView session={session} />
      )}
    </section>
  );
}
