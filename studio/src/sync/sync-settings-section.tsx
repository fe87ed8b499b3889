// The Sync section of Settings for the open Vault: the server, the login, the folder on the
// server, this computer's name and how often to sync, with "Test connection", "Start syncing",
// "Stop syncing" and "Forget this server". The form's state lives in the setup form.

import { useEffect, useId, type ReactNode } from "react";
import { useVault } from "../shell/providers";
import { useStore } from "../shell/use-store";
import { FolderBrowser } from "./folder-browser";
import { syncSettingsTexts as texts } from "./messages";
import { intervalChoices, type SetupFields, type SyncSetupForm } from "./setup-form";
import type { SyncStore } from "./sync-store";
import { openVaultId } from "./sync-store";
import { useSyncServices } from "./use-sync";
import "./sync.css";

function Field({
  label,
  detail,
  children,
}: {
  label: string;
  detail?: string;
  children: (id: string, detailId: string | undefined) => ReactNode;
}) {
  const id = useId();
  const detailId = detail === undefined ? undefined : `${id}-detail`;
  return (
    <div className="sync-field">
      <label className="sync-field__label" htmlFor={id}>
        {label}
      </label>
      {children(id, detailId)}
      {detail !== undefined ? (
        <span className="settings-row__detail" id={detailId}>
          {detail}
        </span>
      ) : null}
    </div>
  );
}

function TextField({
  form,
  name,
  label,
  detail,
  type = "text",
  disabled,
}: {
  form: SyncSetupForm;
  name: Exclude<keyof SetupFields, "intervalMinutes">;
  label: string;
  detail?: string;
  type?: "text" | "password" | "url";
  disabled: boolean;
}) {
  const { fields } = useStore(form);
  return (
    <Field label={label} detail={detail}>
      {(id, detailId) => (
        <input
          id={id}
          type={type}
          name={name}
          autoComplete="off"
          spellCheck={false}
          aria-describedby={detailId}
          value={fields[name]}
          disabled={disabled}
          onChange={(event) => form.setField(name, event.target.value)}
        />
      )}
    </Field>
  );
}

function SetupFormView({ form, store }: { form: SyncSetupForm; store: SyncStore }) {
  const state = useStore(form);
  const { status } = useStore(store);
  const { setup, fields, busy, test, note, keyringOffer } = state;
  const running = setup?.enabled === true;
  const configured = setup?.configured === true;
  const locked = busy !== null;
  const passwordDetail =
    setup?.passwordKept === "keyring"
      ? texts.passwordKeptKeyring
      : setup?.passwordKept === "session"
        ? texts.passwordKeptSession
        : texts.passwordDetail;
  const intervals = intervalChoices.includes(fields.intervalMinutes)
    ? intervalChoices
    : [...intervalChoices, fields.intervalMinutes].sort((a, b) => a - b);
  const paused = status?.paused === true || status?.phase === "paused";
  return (
    <div className="sync-settings" data-configured={configured ? "" : undefined}>
      <p className="settings-note">
        {running ? (paused ? texts.pausedNote : texts.running) : texts.intro}
      </p>
      <form
        className="sync-settings__fields"
        onSubmit={(event) => {
          event.preventDefault();
          void (running ? form.save() : form.start());
        }}
      >
        <TextField
          form={form}
          name="serverAddress"
          type="url"
          label={texts.serverAddress}
          detail={texts.serverAddressDetail}
          disabled={locked}
        />
        <TextField form={form} name="userName" label={texts.userName} disabled={locked} />
        <TextField
          form={form}
          name="password"
          type="password"
          label={texts.password}
          detail={passwordDetail}
          disabled={locked}
        />
        <Field label={texts.remoteFolder}>
          {(id) => (
            <div className="sync-field__row">
              <input
                id={id}
                type="text"
                name="remoteFolder"
                autoComplete="off"
                spellCheck={false}
                value={fields.remoteFolder}
                disabled={locked}
                onChange={(event) => form.setField("remoteFolder", event.target.value)}
              />
              <button
                type="button"
                className="button"
                disabled={locked}
                onClick={() => void form.openBrowser()}
              >
                {texts.browse}
              </button>
            </div>
          )}
        </Field>
        <FolderBrowser form={form} />
        <TextField
          form={form}
          name="deviceName"
          label={texts.deviceName}
          detail={texts.deviceNameDetail}
          disabled={locked}
        />
        <Field label={texts.interval}>
          {(id) => (
            <select
              id={id}
              name="intervalMinutes"
              value={fields.intervalMinutes}
              disabled={locked}
              onChange={(event) => form.setField("intervalMinutes", Number(event.target.value))}
            >
              {intervals.map((minutes) => (
                <option key={minutes} value={minutes}>
                  {texts.intervalChoice(minutes)}
                </option>
              ))}
            </select>
          )}
        </Field>
        {test !== null ? (
          <p
            className="sync-note"
            role="status"
            data-tone={test.ok ? "ok" : "error"}
            data-sync-test={test.ok ? "ok" : test.code}
          >
            {test.message}
            {test.canCreateFolder ? (
              <button
                type="button"
                className="text-button"
                disabled={locked}
                onClick={() => void form.createTestedFolder()}
              >
                {texts.createFolder}
              </button>
            ) : null}
          </p>
        ) : null}
        {note !== null && note.text !== test?.message ? (
          <p
            className="sync-note"
            role={note.tone === "error" ? "alert" : "status"}
            data-tone={note.tone}
          >
            {note.text}
          </p>
        ) : null}
        {keyringOffer !== null ? (
          <button
            type="button"
            className="button"
            disabled={locked}
            onClick={() => void form.keepForSession()}
          >
            {texts.keepForSession}
          </button>
        ) : null}
        <div className="sync-settings__actions">
          <button
            type="button"
            className="button"
            disabled={locked}
            onClick={() => void form.test()}
          >
            {busy === "test" ? texts.testing : texts.test}
          </button>
          {running ? (
            <>
              <button type="submit" className="button button--primary" disabled={locked}>
                {texts.save}
              </button>
              <button
                type="button"
                className="button"
                disabled={locked}
                onClick={() => void form.stop()}
              >
                {texts.stop}
              </button>
            </>
          ) : (
            <button type="submit" className="button button--primary" disabled={locked}>
              {busy === "start" ? texts.starting : texts.start}
            </button>
          )}
          {configured ? (
            <button
              type="button"
              className="button sync-settings__forget"
              disabled={locked}
              onClick={() => void form.forget()}
            >
              {texts.forget}
            </button>
          ) : null}
        </div>
        {!configured ? <p className="settings-note">{texts.firstSync}</p> : null}
      </form>
    </div>
  );
}

export function SyncSettingsSection() {
  const sync = useSyncServices();
  const vaultId = openVaultId(useStore(useVault()));
  const form = sync?.form;
  useEffect(() => {
    if (form !== undefined) void form.load(vaultId);
  }, [form, vaultId]);
  if (sync === null || !sync.store.available)
    return <p className="settings-note">{texts.unavailable}</p>;
  return <SyncSettingsBody form={sync.form} store={sync.store} />;
}

function SyncSettingsBody({ form, store }: { form: SyncSetupForm; store: SyncStore }) {
  const { phase, note } = useStore(form);
  if (phase === "idle") return <p className="settings-note">{texts.noVault}</p>;
  if (phase === "loading")
    return (
      <p className="settings-note" role="status">
        {texts.loading}
      </p>
    );
  if (phase === "failed")
    return (
      <p className="sync-note" role="alert" data-tone="error">
        {note?.text ?? texts.failed}
      </p>
    );
  return <SetupFormView form={form} store={store} />;
}
