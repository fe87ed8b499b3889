// A link card: the page in an isolated frame where the platform allows it, loaded only when the
// card comes near the view; else (or when the frame fails) a way to open it in the browser.
// Addresses the board refuses (this machine, credentials, other schemes) are never loaded.

import { useEffect, useRef, useState } from "react";
import { checkWebAddress, youTubeEmbedAddress, youTubeVideo } from "../model/addresses";
import { webTexts } from "../messages";
import { useBoardActions } from "./board-context";

/** Pages start loading this far before their card scrolls into view. */
export const nearViewMargin = 240;

export const frameSandbox = {
  page: "allow-scripts allow-forms allow-presentation",
  video: "allow-scripts allow-same-origin allow-presentation",
} as const;
export const frameAllow = "fullscreen; encrypted-media; picture-in-picture";
export const frameReferrerPolicy = "strict-origin-when-cross-origin";

/** The address a frame shows and its sandbox, or null when the address is refused. */
export function framedPage(
  address: string,
  ownHosts: readonly string[],
): { src: string; sandbox: string; video: boolean } | null {
  const checked = checkWebAddress(address, ownHosts);
  if (!checked.ok) return null;
  const video = youTubeVideo(checked.url);
  if (video !== null)
    return { src: youTubeEmbedAddress(video), sandbox: frameSandbox.video, video: true };
  return { src: checked.url.href, sandbox: frameSandbox.page, video: false };
}

function useNearView(element: HTMLElement | null, root: Element | null): boolean {
  const [near, setNear] = useState(false);
  useEffect(() => {
    if (element === null || near || typeof IntersectionObserver === "undefined") return;
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((entry) => entry.isIntersecting)) setNear(true);
      },
      { root, rootMargin: `${nearViewMargin}px` },
    );
    observer.observe(element);
    return () => observer.disconnect();
  }, [element, root, near]);
  return near;
}

export function WebCard({ url }: { url: string }) {
  const actions = useBoardActions();
  const { services } = actions;
  const [host, setHost] = useState<HTMLDivElement | null>(null);
  const [failed, setFailed] = useState(false);
  const [reloads, setReloads] = useState(0);
  const [menu, setMenu] = useState(false);
  const [openFailure, setOpenFailure] = useState<string | null>(null);
  const frame = useRef<HTMLIFrameElement>(null);
  const near = useNearView(host, actions.viewport());
  const page = framedPage(url, services.ownHosts);

  const openExternally = async () => {
    setOpenFailure(await services.openExternal(url));
  };

  if (page === null) return <p className="board-web__note">{webTexts.unsafe}</p>;
  if (services.embedding() === "external-only" || failed)
    return (
      <div className="board-web__external">
        <p>{failed ? webTexts.couldNotDisplay : webTexts.openInBrowser}</p>
        <button type="button" className="button nodrag" onClick={() => void openExternally()}>
          {webTexts.openExternally}
        </button>
        {openFailure !== null ? <p role="alert">{openFailure}</p> : null}
      </div>
    );
  return (
    <div className="board-web" ref={setHost}>
      <div className="board-web__options">
        <button
          type="button"
          className="button nodrag"
          aria-expanded={menu}
          onClick={() => setMenu((open) => !open)}
        >
          {webTexts.pageOptions}
        </button>
        {menu ? (
          <div className="board-web__menu nodrag" role="menu">
            <p>{webTexts.blankHint}</p>
            <button
              type="button"
              role="menuitem"
              onClick={() => {
                setReloads((n) => n + 1);
                setMenu(false);
              }}
            >
              {webTexts.reload}
            </button>
            <button type="button" role="menuitem" onClick={() => void openExternally()}>
              {webTexts.openExternally}
            </button>
          </div>
        ) : null}
      </div>
      {near ? (
        <iframe
          key={reloads}
          ref={frame}
          className="board-web__frame"
          title={url}
          src={page.src}
          sandbox={page.sandbox}
          allow={frameAllow}
          referrerPolicy={frameReferrerPolicy}
          loading="lazy"
          onError={() => setFailed(true)}
        />
      ) : null}
      {openFailure !== null ? <p role="alert">{openFailure}</p> : null}
    </div>
  );
}
