// @vitest-environment happy-dom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { TestTransport } from "../../vault/test-transport";
import { wispSettingsTexts as texts } from "../messages";
import { WispModelClient } from "../model/model-client";
import { defaultSettingsView } from "../model/model-wire";
import { WispSettingsForm } from "./settings-form";
import { WispSettingsView } from "./wisp-settings-section";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let container: HTMLElement;
let root: Root;

beforeEach(() => {
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
});

afterEach(() => {
  act(() => root.unmount());
  container.remove();
});

const settle = async () => {
  for (let i = 0; i < 10; i += 1) await act(async () => await Promise.resolve());
};

/** The control a visible label names, through its `for`. */
function labelled(text: string): HTMLInputElement | HTMLSelectElement | null {
  const label = [...container.querySelectorAll("label")].find((l) => l.textContent === text);
  const id = label?.getAttribute("for");
  return id ? (container.querySelector(`[id="${id}"]`) as HTMLInputElement | null) : null;
}

function radio(text: string): HTMLInputElement {
  const label = [...container.querySelectorAll("label")].find((l) =>
    l.textContent?.startsWith(text),
  )!;
  return label.querySelector("input")!;
}

async function shown(transport: TestTransport) {
  const form = new WispSettingsForm(new WispModelClient(transport), { adopt: () => undefined });
  act(() => root.render(<WispSettingsView form={form} />));
  await act(() => form.load());
  await settle();
  return form;
}

describe("the Wisp section as drawn", () => {
  it("offers the three routes, the default chosen, as one group of labelled radio buttons", async () => {
    const transport = new TestTransport().on("wisp_model_settings_read", () => defaultSettingsView);
    await shown(transport);
    const radios = [...container.querySelectorAll<HTMLInputElement>("input[type=radio]")];
    expect(radios).toHaveLength(3);
    expect(new Set(radios.map((r) => r.name)).size).toBe(1);
    expect(radio(texts.routes.written_in_advance).checked).toBe(true);
    expect(container.querySelector("legend")?.textContent).toBe(texts.routeLabel);
    // No address, model or key is asked for answers written in advance.
    expect(labelled(texts.address)).toBeNull();
  });

  it("shows a model route's fields with their labels, the listed models and a sentence beside its field", async () => {
    const transport = new TestTransport()
      .on("wisp_model_settings_read", () => defaultSettingsView)
      .on("wisp_model_list", () => {
        throw {
          code: "unreachable",
          message: "Wisp could not reach the model at 127.0.0.1:11434.",
        };
      });
    const form = await shown(transport);
    act(() => radio(texts.routes.this_computer).click());
    await settle();
    const address = labelled(texts.address) as HTMLInputElement;
    expect(address.value).toBe("http://127.0.0.1:11434");
    const error = container.querySelector('[data-field="address"] [role=alert]')!;
    expect(error.textContent).toBe("Wisp could not reach the model at 127.0.0.1:11434.");
    expect(address.getAttribute("aria-describedby")).toContain(error.id);
    expect(address.getAttribute("aria-invalid")).toBe("true");

    transport.on("wisp_model_list", () => ({ models: ["steady", "endless"] }));
    await act(() => form.refreshModels());
    const model = labelled(texts.model) as HTMLSelectElement;
    expect(model.tagName).toBe("SELECT");
    expect([...model.options].map((o) => o.value)).toEqual(["", "steady", "endless"]);
    expect(container.querySelector("[role=alert]")).toBeNull();
  });

  it("asks a service's key in a password field that is empty once saved", async () => {
    const view = {
      ...defaultSettingsView,
      mode: "service" as const,
      service: { address: "https://api.example.com", model: "big-1", key: "none" as const },
    };
    const transport = new TestTransport()
      .on("wisp_model_settings_read", () => view)
      .on("wisp_model_settings_write", () => view)
      .on("wisp_model_key_write", () => ({
        ...view,
        service: { ...view.service, key: "keyring" },
      }));
    const form = await shown(transport);
    const key = labelled(texts.apiKey) as HTMLInputElement;
    expect(key.type).toBe("password");
    act(() => form.setKey("sk-secret"));
    expect((labelled(texts.apiKey) as HTMLInputElement).value).toBe("sk-secret");
    await act(() => form.save());
    expect((labelled(texts.apiKey) as HTMLInputElement).value).toBe("");
    expect(container.textContent).not.toContain("sk-secret");
    expect(container.textContent).toContain(texts.keyKeptKeyring);
    expect([...container.querySelectorAll("button")].map((b) => b.textContent)).toContain(
      texts.forgetKey,
    );
  });
});
