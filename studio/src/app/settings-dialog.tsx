// The Settings dialog: a modal with eight sections. Escape closes it and Tab stays inside it.

import { useEffect, useRef, useState, type ReactNode } from "react";
import {
  betaStatements,
  disabledSettingsSections,
  presetTexts,
  settingsSections,
  settingsTexts,
  updateTexts,
  type SettingsSection,
} from "../shell/appearance-texts";
import {
  interfaceFonts,
  interfaceSizeDetails,
  interfaceSizes,
  presetThemes,
  reducedMotionChoices,
  type InterfaceFont,
  type ReducedMotionChoice,
} from "../shell/experience";
import { Icon } from "../shell/icons";
import { builtInVersion } from "../shell/messages";
import { readPlatformLine, updateStatusText, type PlatformLine } from "../shell/native-services";
import { useAppearance, useServices, useShell, useUpdates } from "../shell/providers";
import { useDialogFocus } from "../shell/use-dialog-focus";
import { useStore } from "../shell/use-store";
import { SyncSettingsSection } from "../sync/sync-settings-section";
import { WispSettingsSection } from "../wisp/settings/wisp-settings-section";

function Row({
  label,
  detail,
  children,
  disabled,
}: {
  label: string;
  detail?: string;
  children: ReactNode;
  disabled?: boolean;
}) {
  return (
    <div className="settings-row" data-disabled={disabled ? "" : undefined}>
      <div className="settings-row__text">
        <span className="settings-row__label">{label}</span>
        {detail !== undefined ? <span className="settings-row__detail">{detail}</span> : null}
      </div>
      <div className="settings-row__control">{children}</div>
    </div>
  );
}

function Switch({
  label,
  checked,
  onChange,
}: {
  label: string;
  checked: boolean;
  onChange: (value: boolean) => void;
}) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={checked}
      aria-label={label}
      className="switch"
      onClick={() => onChange(!checked)}
    >
      <span className="switch__thumb" aria-hidden="true" />
    </button>
  );
}

function BetaSection({ platform }: { platform: PlatformLine | null }) {
  return (
    <>
      <p className="settings-version">{platform?.text ?? "…"}</p>
      <ul className="settings-statements">
        {betaStatements.map((statement) => (
          <li key={statement.title}>
            <strong>{statement.title}</strong>
            <span>{statement.explanation}</span>
          </li>
        ))}
      </ul>
    </>
  );
}

function UpdatesSection({ version }: { version: string }) {
  const updates = useUpdates();
  const { status, checking, installing, message } = useStore(updates);
  const notOffered = status?.state === "unavailable" && status.problem === "notOffered";
  const statusText = status === null ? null : updateStatusText(status);
  return (
    <>
      <Row label={updateTexts.current(status?.currentVersion ?? version)}>
        {notOffered ? null : (
          <button
            type="button"
            className="button"
            disabled={checking}
            onClick={() => void updates.check()}
          >
            {checking ? updateTexts.checking : updateTexts.check}
          </button>
        )}
      </Row>
      {statusText !== null ? (
        <p className="settings-note" role="status">
          {statusText}
        </p>
      ) : null}
      {status?.state === "available" ? (
        <button
          type="button"
          className="button button--primary"
          disabled={installing}
          onClick={() => void updates.install()}
        >
          {installing ? updateTexts.installing : updateTexts.install}
        </button>
      ) : null}
      {message !== null ? (
        <p className="settings-note" role="alert">
          {message}
        </p>
      ) : null}
    </>
  );
}

function AppearanceSection() {
  const appearance = useAppearance();
  const { experience } = useStore(appearance);
  return (
    <>
      <Row label={settingsTexts.interfaceSize}>
        <div className="choice-grid" role="radiogroup" aria-label={settingsTexts.interfaceSize}>
          {interfaceSizes.map((size) => (
            <button
              key={size}
              type="button"
              role="radio"
              aria-checked={experience.interfaceSize === size}
              className="choice"
              onClick={() => appearance.setExperience({ interfaceSize: size })}
            >
              <span className="choice__label">{interfaceSizeDetails[size].label}</span>
              <span className="choice__detail">{interfaceSizeDetails[size].detail}</span>
            </button>
          ))}
        </div>
      </Row>
      <Row
        label={settingsTexts.theme}
        detail={experience.appearanceMode === "custom" ? settingsTexts.customActive : undefined}
      >
        <div className="choice-grid" role="radiogroup" aria-label={settingsTexts.theme}>
          {presetThemes.map((theme) => (
            <button
              key={theme}
              type="button"
              role="radio"
              aria-checked={experience.appearanceMode === theme}
              className="choice"
              data-preset={theme}
              onClick={() => appearance.choosePreset(theme)}
            >
              <span className="choice__label">{presetTexts[theme].label}</span>
            </button>
          ))}
        </div>
      </Row>
      <Row label={settingsTexts.fontFamily}>
        <select
          aria-label={settingsTexts.fontFamily}
          value={experience.fontFamily}
          onChange={(event) =>
            appearance.setExperience({ fontFamily: event.target.value as InterfaceFont })
          }
        >
          {interfaceFonts.map((font) => (
            <option key={font} value={font}>
              {font}
            </option>
          ))}
        </select>
      </Row>
      <Row label={settingsTexts.language} detail={settingsTexts.languageDisabled} disabled>
        <select aria-label={settingsTexts.language} disabled value="en">
          <option value="en">{settingsTexts.languageValue}</option>
        </select>
      </Row>
      <Row label={settingsTexts.startup} detail={settingsTexts.notInBeta} disabled>
        <select aria-label={settingsTexts.startup} disabled value="last">
          <option value="last">{settingsTexts.startupValue}</option>
        </select>
      </Row>
      <Row label={settingsTexts.reduceMotion}>
        <select
          aria-label={settingsTexts.reduceMotion}
          value={experience.reducedMotion}
          onChange={(event) =>
            appearance.setExperience({ reducedMotion: event.target.value as ReducedMotionChoice })
          }
        >
          {reducedMotionChoices.map((choice) => (
            <option key={choice} value={choice}>
              {settingsTexts.reduceMotionChoices[choice]}
            </option>
          ))}
        </select>
      </Row>
      <Row label={settingsTexts.libraryView} detail={settingsTexts.notInBeta} disabled>
        <select aria-label={settingsTexts.libraryView} disabled value="cards">
          <option value="cards">{settingsTexts.libraryViewValue}</option>
        </select>
      </Row>
    </>
  );
}

function EditorSection() {
  const appearance = useAppearance();
  const { experience } = useStore(appearance);
  return (
    <>
      <Row label={settingsTexts.caretBlink} detail={settingsTexts.caretBlinkDetail}>
        <Switch
          label={settingsTexts.caretBlink}
          checked={experience.caretBlink}
          onChange={(caretBlink) => appearance.setExperience({ caretBlink })}
        />
      </Row>
      <Row label={settingsTexts.typewriterScroll} detail={settingsTexts.typewriterScrollDetail}>
        <Switch
          label={settingsTexts.typewriterScroll}
          checked={experience.typewriterScroll}
          onChange={(typewriterScroll) => appearance.setExperience({ typewriterScroll })}
        />
      </Row>
      <Row label={settingsTexts.writingFont} detail={settingsTexts.notInBeta} disabled>
        <select aria-label={settingsTexts.writingFont} disabled value="default">
          <option value="default">Default</option>
        </select>
      </Row>
    </>
  );
}

export function SettingsDialog() {
  const shell = useShell();
  const services = useServices();
  const [section, setSection] = useState<SettingsSection>(() => {
    const asked = shell.getSnapshot().settingsSection;
    return settingsSections.find((name) => name === asked) ?? "Appearance";
  });
  const [platform, setPlatform] = useState<PlatformLine | null>(null);
  const dialogRef = useRef<HTMLDivElement>(null);
  const close = () => shell.closeSettings();
  const onDialogKey = useDialogFocus({
    first: () => dialogRef.current?.querySelector<HTMLElement>("[aria-selected='true']"),
    onClose: close,
  });

  useEffect(() => {
    if (section !== "Beta" || platform !== null) return;
    let live = true;
    void readPlatformLine(services.call).then((line) => live && setPlatform(line));
    return () => {
      live = false;
    };
  }, [section, platform, services.call]);

  const version = platform?.version ?? builtInVersion;

  return (
    <div
      className="modal-backdrop"
      onPointerDown={(event) => event.target === event.currentTarget && close()}
    >
      <div
        ref={dialogRef}
        className="modal settings"
        id="settings-dialog"
        role="dialog"
        aria-modal="true"
        aria-labelledby="settings-title"
        onKeyDown={onDialogKey}
      >
        <header className="modal__header">
          <h2 id="settings-title">{settingsTexts.title}</h2>
          <button
            type="button"
            className="icon-button"
            aria-label={settingsTexts.close}
            title={settingsTexts.close}
            onClick={close}
          >
            <Icon name="close" />
          </button>
        </header>
        <div className="settings__layout">
          <nav
            className="settings__nav"
            role="tablist"
            aria-orientation="vertical"
            aria-label={settingsTexts.title}
          >
            {settingsSections.map((name) => {
              const disabled = disabledSettingsSections.includes(name);
              return (
                <button
                  key={name}
                  type="button"
                  role="tab"
                  id={`settings-tab-${name}`}
                  aria-selected={section === name}
                  aria-controls="settings-panel"
                  aria-disabled={disabled || undefined}
                  disabled={disabled}
                  title={disabled ? settingsTexts.notInBeta : undefined}
                  className="settings__tab"
                  onClick={() => setSection(name)}
                >
                  <span>{name}</span>
                  {disabled ? (
                    <span className="settings__tab-note">{settingsTexts.notInBeta}</span>
                  ) : null}
                </button>
              );
            })}
          </nav>
          <section
            className="settings__panel"
            id="settings-panel"
            role="tabpanel"
            aria-labelledby={`settings-tab-${section}`}
          >
            <h3 className="settings__heading">{section}</h3>
            {section === "Beta" ? <BetaSection platform={platform} /> : null}
            {section === "Updates" ? <UpdatesSection version={version} /> : null}
            {section === "Appearance" ? <AppearanceSection /> : null}
            {section === "Editor" ? <EditorSection /> : null}
            {section === "Wisp" ? <WispSettingsSection /> : null}
            {section === "Sync" ? <SyncSettingsSection /> : null}
            {section === "Account" ? (
              <p className="settings-note">{settingsTexts.account}</p>
            ) : null}
          </section>
        </div>
      </div>
    </div>
  );
}
