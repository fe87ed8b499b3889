// The top of the Studio: the providers in their fixed order, the one caught drawing failure,
// and the layout. Reopening the last Vault starts once the layout is in place.

import { useEffect } from "react";
import { OpenFiles } from "../pages/open-files/open-files";
import { DrawingFailureBoundary } from "./crash-screen";
import { Layout } from "./layout";
import { StudioProviders } from "../shell/providers";
import type { StudioServices } from "../shell/studio-services";

function ReopenLastVault({ services }: { services: StudioServices }) {
  useEffect(() => {
    void services.vault.reopenLast();
  }, [services]);
  return null;
}

export function App({ services }: { services: StudioServices }) {
  return (
    <DrawingFailureBoundary
      onReload={() => window.location.reload()}
      onQuit={() => void services.window.run((w) => w.close())}
    >
      <StudioProviders services={services}>
        <Layout />
        <ReopenLastVault services={services} />
        <OpenFiles services={services} />
      </StudioProviders>
    </DrawingFailureBoundary>
  );
}
