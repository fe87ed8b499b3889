// The appearance popup: the four presets, the accent spectrum (or, in the glassy theme, the
// glass density), and a status line saying what is in force.

import { useEffect, useRef } from "react";
import { spectrumStops } from "../shell/accent";
import { appearancePopupTexts, presetTexts } from "../shell/appearance-texts";
import { appearanceStatus } from "../shell/appearance";
import { presetThemes, type Theme } from "../shell/experience";
import { densityFromSlider, densityPercent, densitySliderValue } from "../shell/layout-rules";
import { useAppearance } from "../shell/providers";
import { useStore } from "../shell/use-store";

const spectrumGradient = `linear-gradient(to right, ${spectrumStops
  .map(([position, hex]) => `${hex} ${position * 100}%`)
  .join(", ")})`;

export function AppearancePopup({ onClose }: { onClose: () => void }) {
  const appearance = useAppearance();
  const { experience, resolved } = useStore(appearance);
  const ref = useRef<HTMLDivElement>(null);

  useEffect(() => {
    ref.current?.querySelector<HTMLElement>("[aria-checked='true'], button")?.focus();
    const onPointer = (event: PointerEvent) => {
      const target = event.target as Node;
      const button = document.getElementById("appearance-button");
      if (!ref.current?.contains(target) && !button?.contains(target)) onClose();
    };
    document.addEventListener("pointerdown", onPointer);
    return () => document.removeEventListener("pointerdown", onPointer);
  }, [onClose]);

  const close = () => {
    onClose();
    document.getElementById("appearance-button")?.focus();
  };

  const chosen: Theme | null =
    experience.appearanceMode === "custom" || experience.appearanceMode === "system"
      ? null
      : experience.appearanceMode;
  const texts = appearancePopupTexts;
  return (
    <div
      ref={ref}
      id="appearance-popup"
      className="popup appearance-popup"
      role="dialog"
      aria-label={texts.title}
      onKeyDown={(event) => {
        if (event.key === "Escape") {
          event.stopPropagation();
          close();
        }
      }}
    >
      <h2 className="popup__title">{texts.title}</h2>
      <div className="appearance-popup__presets" role="radiogroup" aria-label={texts.title}>
        {presetThemes.map((theme) => (
          <button
            key={theme}
            type="button"
            role="radio"
            aria-checked={chosen === theme}
            data-preset={theme}
            className="preset"
            onClick={() => appearance.choosePreset(theme)}
          >
            <span className={`preset__preview preset__preview--${theme}`} aria-hidden="true">
              <span />
              <span />
            </span>
            <span className="preset__label">{presetTexts[theme].label}</span>
            <span className="preset__description">{presetTexts[theme].description}</span>
          </button>
        ))}
      </div>
      {resolved.theme === "glassy" ? (
        <label className="appearance-popup__slider">
          <span>{texts.density}</span>
          <input
            type="range"
            min={0}
            max={1000}
            value={densitySliderValue(experience.glassDensity)}
            aria-label={texts.glassDensity(densityPercent(experience.glassDensity))}
            onChange={(event) =>
              appearance.setGlassDensity(densityFromSlider(Number(event.target.value)))
            }
          />
        </label>
      ) : (
        <label className="appearance-popup__slider">
          <span>{texts.spectrum}</span>
          <input
            type="range"
            min={0}
            max={1000}
            className="spectrum"
            style={{ backgroundImage: spectrumGradient }}
            value={Math.round(resolved.accentPosition * 1000)}
            aria-label={texts.spectrum}
            onChange={(event) => appearance.moveSpectrum(Number(event.target.value) / 1000)}
          />
        </label>
      )}
      <p className="appearance-popup__status" role="status">
        {appearanceStatus(experience, resolved, texts)}
      </p>
    </div>
  );
}
