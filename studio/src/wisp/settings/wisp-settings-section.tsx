// The Wisp section of Settings: where answers come from, the address and model of a model route,
// the API key of a model service, "Test" and "Save". Each sentence about a field is shown beside
// that field; the form's state lives in the settings form.

import { RefreshCw } from "lucide-react";
import { useEffect, useId, useState, type ReactNode } from "react";
import { useStore } from "../../shell/use-store";
import { wispSettingsTexts as texts } from "../messages";
import { wispModes, type ModelRoute } from "../model/model-wire";
import { wispRoute } from "../model/route-store";
import {
  isModelRoute,
  keyStatus,
  WispSettingsForm,
  type FieldName,
  type WispSettingsState,
} from "./settings-form";
import "./wisp-settings.css";

function Field({
  label,
  detail,
  error,
  name,
  children,
}: {
  label: string;
  detail?: string;
  error: string | undefined;
  name: FieldName;
  children: (id: string, describedBy: string | undefined) => ReactNode;
}) {
  const id = useId();
  const described = [detail !== undefined ? `${id}-detail` : null, error ? `${id}-error` : null]
    .filter((part) => part !== null)
    .join(" ");
  return (
    <div className="wisp-settings__field" data-field={name} data-invalid={error ? "" : undefined}>
      <label className="wisp-settings__label" htmlFor={id}>
        {label}
      </label>
      {children(id, described === "" ? undefined : described)}
      {detail !== undefined ? (
        <span className="settings-row__detail" id={`${id}-detail`}>
          {detail}
        </span>
      ) : null}
      {error ? (
        <span className="wisp-settings__error" id={`${id}-error`} role="alert">
          {error}
        </span>
      ) : null}
    </div>
  );
}

function ModelField({
  form,
  state,
  route,
}: {
  form: WispSettingsForm;
  state: WispSettingsState;
  route: ModelRoute;
}) {
  const settings = route === "this_computer" ? state.fields.thisComputer : state.fields.service;
  const list = state.lists[route];
  const locked = state.busy !== null;
  // The list the server reported, with the model already chosen even when it is not listed now.
  const options =
    settings.model === "" || list.models.includes(settings.model)
      ? list.models
      : [settings.model, ...list.models];
  const typed = list.models.length === 0;
  return (
    <Field
      label={texts.model}
      name="model"
      error={state.errors.model}
      detail={list.loading ? texts.listingModels : typed ? texts.noModelsListed : undefined}
    >
      {(id, describedBy) => (
        <div className="wisp-settings__row">
          {typed ? (
            <input
              id={id}
              type="text"
              name="model"
              autoComplete="off"
              spellCheck={false}
              aria-describedby={describedBy}
              aria-invalid={state.errors.model ? true : undefined}
              value={settings.model}
              disabled={locked}
              onChange={(event) => form.setRouteField(route, "model", event.target.value)}
            />
          ) : (
            <select
              id={id}
              name="model"
              aria-describedby={describedBy}
              aria-invalid={state.errors.model ? true : undefined}
              value={settings.model}
              disabled={locked}
              onChange={(event) => form.setRouteField(route, "model", event.target.value)}
            >
              {settings.model === "" ? <option value="">{texts.chooseModel}</option> : null}
              {options.map((model) => (
                <option key={model} value={model}>
                  {model}
                </option>
              ))}
            </select>
          )}
          <button
            type="button"
            className="icon-button"
            aria-label={texts.refreshModels}
            title={texts.refreshModels}
            disabled={list.loading || settings.address.trim() === ""}
            onClick={() => void form.refreshModels()}
          >
            <RefreshCw size={14} aria-hidden="true" />
          </button>
        </div>
      )}
    </Field>
  );
}

function KeyField({ form, state }: { form: WispSettingsForm; state: WispSettingsState }) {
  const locked = state.busy !== null;
  const address = state.fields.service.address;
  const kept =
    state.view !== null &&
    state.view.service.key !== "none" &&
    address.trim() === state.view.service.address;
  return (
    <Field
      label={texts.apiKey}
      name="key"
      error={state.errors.key}
      detail={keyStatus(state.view, address)}
    >
      {(id, describedBy) => (
        <>
          <input
            id={id}
            type="password"
            name="apiKey"
            autoComplete="new-password"
            spellCheck={false}
            aria-describedby={describedBy}
            aria-invalid={state.errors.key ? true : undefined}
            value={state.fields.key}
            disabled={locked}
            onChange={(event) => form.setKey(event.target.value)}
          />
          {state.keyringOffer || kept ? (
            <div className="wisp-settings__row">
              {state.keyringOffer ? (
                <button
                  type="button"
                  className="button"
                  disabled={locked}
                  onClick={() => void form.keepForThisRun()}
                >
                  {texts.keepForThisRun}
                </button>
              ) : null}
              {kept ? (
                <button
                  type="button"
                  className="button"
                  disabled={locked}
                  onClick={() => void form.forgetKey()}
                >
                  {texts.forgetKey}
                </button>
              ) : null}
            </div>
          ) : null}
        </>
      )}
    </Field>
  );
}

function RouteFields({ form, state }: { form: WispSettingsForm; state: WispSettingsState }) {
  const route = state.fields.mode;
  if (!isModelRoute(route)) return null;
  const settings = route === "this_computer" ? state.fields.thisComputer : state.fields.service;
  return (
    <>
      <Field
        label={texts.address}
        name="address"
        error={state.errors.address}
        detail={
          route === "this_computer" ? texts.thisComputerAddressDetail : texts.serviceAddressDetail
        }
      >
        {(id, describedBy) => (
          <input
            id={id}
            type="url"
            name="address"
            autoComplete="off"
            spellCheck={false}
            aria-describedby={describedBy}
            aria-invalid={state.errors.address ? true : undefined}
            value={settings.address}
            disabled={state.busy !== null}
            onChange={(event) => form.setRouteField(route, "address", event.target.value)}
            onBlur={() => form.listIfNew()}
          />
        )}
      </Field>
      <ModelField form={form} state={state} route={route} />
      {route === "service" ? <KeyField form={form} state={state} /> : null}
    </>
  );
}

export function WispSettingsView({ form }: { form: WispSettingsForm }) {
  const state = useStore(form);
  const groupName = useId();
  if (state.phase === "unavailable") return <p className="settings-note">{texts.unavailable}</p>;
  if (state.phase === "loading") return <p className="settings-note">{texts.loading}</p>;
  const locked = state.busy !== null;
  const { mode } = state.fields;
  return (
    <div className="wisp-settings" data-mode={mode}>
      <p className="settings-note">{texts.intro}</p>
      <form
        className="wisp-settings__form"
        onSubmit={(event) => {
          event.preventDefault();
          void form.save();
        }}
      >
        <fieldset className="wisp-settings__routes" disabled={locked}>
          <legend className="wisp-settings__label">{texts.routeLabel}</legend>
          {wispModes.map((choice) => (
            <label key={choice} className="wisp-settings__route" data-route={choice}>
              <input
                type="radio"
                name={groupName}
                value={choice}
                checked={mode === choice}
                onChange={() => form.setMode(choice)}
              />
              <span className="wisp-settings__route-text">
                <span className="wisp-settings__route-label">{texts.routes[choice]}</span>
                <span className="settings-row__detail">{texts.routeDetails[choice]}</span>
              </span>
            </label>
          ))}
        </fieldset>
        <RouteFields form={form} state={state} />
        {state.note !== null ? (
          <p
            className="wisp-settings__note"
            role={state.note.tone === "error" ? "alert" : "status"}
            data-tone={state.note.tone}
          >
            {state.note.text}
          </p>
        ) : null}
        <div className="wisp-settings__actions">
          {isModelRoute(mode) ? (
            <button
              type="button"
              className="button"
              disabled={locked}
              onClick={() => void form.test()}
            >
              {state.busy === "test" ? texts.testing : texts.test}
            </button>
          ) : null}
          <button type="submit" className="button button--primary" disabled={locked}>
            {state.busy === "save" ? texts.saving : texts.save}
          </button>
        </div>
      </form>
    </div>
  );
}

/** The section as Settings mounts it: a fresh form over the window's route each time it opens. */
export function WispSettingsSection() {
  const [form] = useState(() => {
    const route = wispRoute();
    return new WispSettingsForm(route.client, route);
  });
  useEffect(() => {
    void form.load();
  }, [form]);
  return <WispSettingsView form={form} />;
}
