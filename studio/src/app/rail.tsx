// The rail: the brand button that folds the Studio, the destinations, and below them the glass
// density slider, the appearance button and Settings. Its empty area moves or resizes the window.

import { useRef, useState, type KeyboardEvent, type MouseEvent, type PointerEvent } from "react";
import { SyncRailButton } from "../sync/sync-rail-button";
import { AppearancePopup } from "./appearance-popup";
import { Icon } from "../shell/icons";
import {
  densityFromSlider,
  densityPercent,
  densitySliderValue,
  resizeDirectionAt,
} from "../shell/layout-rules";
import { destinationLabels, railTexts } from "../shell/messages";
import { useAppearance, useServices, useShell } from "../shell/providers";
import { destinations, type Destination } from "../shell/shell-state";
import { useStore } from "../shell/use-store";

/** Arrow keys, Home and End move between the rail's buttons. */
function moveFocus(event: KeyboardEvent<HTMLElement>, rail: HTMLElement | null): void {
  if (rail === null) return;
  const keys = ["ArrowDown", "ArrowUp", "ArrowLeft", "ArrowRight", "Home", "End"];
  if (!keys.includes(event.key)) return;
  const target = event.target as HTMLElement;
  if (target.tagName === "INPUT") return;
  const buttons = [...rail.querySelectorAll<HTMLElement>("[data-rail-item]")];
  const index = buttons.indexOf(target);
  if (index < 0) return;
  event.preventDefault();
  const next =
    event.key === "Home"
      ? 0
      : event.key === "End"
        ? buttons.length - 1
        : event.key === "ArrowDown" || event.key === "ArrowRight"
          ? (index + 1) % buttons.length
          : (index - 1 + buttons.length) % buttons.length;
  buttons[next]?.focus();
}

export function Rail() {
  const services = useServices();
  const shell = useShell();
  const appearance = useAppearance();
  const { state } = useStore(shell);
  const { experience, resolved } = useStore(appearance);
  const railRef = useRef<HTMLElement>(null);
  const [popupOpen, setPopupOpen] = useState(false);

  const open = (destination: Destination, newTab: boolean) =>
    shell.openDestination(destination, newTab);

  const onPointerDown = (event: PointerEvent<HTMLElement>) => {
    // Only the rail's own empty area grips the window; buttons keep their clicks.
    if (event.button !== 0 || !(event.target as HTMLElement).hasAttribute("data-window-grip"))
      return;
    const direction = resizeDirectionAt({
      x: event.clientX,
      y: event.clientY,
      windowWidth: window.innerWidth,
      windowHeight: window.innerHeight,
      windowLeft: window.screenX,
      windowTop: window.screenY,
      screenWidth: window.screen.availWidth,
      screenHeight: window.screen.availHeight,
    });
    void services.window.run((w) =>
      direction === null ? w.startDragging() : w.startResizeDragging(direction),
    );
  };

  const folded = !state.studioOpen;
  return (
    <nav
      ref={railRef}
      id="studio-rail"
      className="rail"
      aria-label={railTexts.label}
      data-window-grip=""
      onPointerDown={onPointerDown}
      onKeyDown={(event) => moveFocus(event, railRef.current)}
    >
      <button
        type="button"
        className="rail__brand"
        data-rail-item=""
        aria-label={folded ? railTexts.open : railTexts.fold}
        title={folded ? railTexts.open : railTexts.fold}
        onClick={() => void (folded ? services.fold.open() : services.fold.fold())}
      >
        <span aria-hidden="true">T</span>
      </button>
      <ul className="rail__destinations" data-window-grip="">
        {destinations.map((destination) => {
          const label = destinationLabels[destination];
          const current = state.activeDestination === destination;
          return (
            <li key={destination}>
              <button
                type="button"
                className="rail__button"
                data-rail-item=""
                data-destination={destination}
                aria-label={label}
                aria-current={current ? "page" : undefined}
                title={railTexts.tooltip(label)}
                onClick={(event: MouseEvent) => open(destination, event.ctrlKey || event.metaKey)}
                onAuxClick={(event: MouseEvent) => {
                  if (event.button === 1) open(destination, true);
                }}
                onMouseDown={(event) => {
                  // Keep the middle button from starting the browser's autoscroll.
                  if (event.button === 1) event.preventDefault();
                }}
              >
                <Icon name={destination} className="rail__icon" />
                <span className="rail__label">{label}</span>
              </button>
            </li>
          );
        })}
      </ul>
      <div className="rail__spacer" data-window-grip="" />
      <div className="rail__tools">
        {resolved.theme === "glassy" ? (
          <label
            className="rail__density"
            title={railTexts.glassDensity(densityPercent(experience.glassDensity))}
          >
            <span className="visually-hidden">
              {railTexts.glassDensity(densityPercent(experience.glassDensity))}
            </span>
            <input
              type="range"
              min={0}
              max={1000}
              step={1}
              value={densitySliderValue(experience.glassDensity)}
              aria-label={railTexts.glassDensity(densityPercent(experience.glassDensity))}
              data-rail-item=""
              onChange={(event) =>
                appearance.setGlassDensity(densityFromSlider(Number(event.target.value)))
              }
            />
          </label>
        ) : null}
        <SyncRailButton />
        <button
          type="button"
          className="rail__button"
          data-rail-item=""
          id="appearance-button"
          aria-label={railTexts.appearance}
          aria-haspopup="dialog"
          aria-expanded={popupOpen}
          title={railTexts.appearance}
          onClick={() => setPopupOpen((value) => !value)}
        >
          <Icon name="appearance" className="rail__icon" />
        </button>
        <button
          type="button"
          className="rail__button"
          data-rail-item=""
          aria-label={railTexts.settings}
          title={railTexts.settings}
          onClick={() => shell.openSettings()}
        >
          <Icon name="settings" className="rail__icon" />
        </button>
      </div>
      {popupOpen ? <AppearancePopup onClose={() => setPopupOpen(false)} /> : null}
    </nav>
  );
}
