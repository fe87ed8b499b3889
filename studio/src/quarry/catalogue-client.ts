// The client of the Quarry catalogue: plain GET requests asking for JSON, relative to the
// configured base address. Every failure comes back as a value with a kind and the words to
// show; nothing is thrown to the caller.

import { isRecord, readNonEmptyString } from "../shell/fields";
import { catalogueFailureTexts } from "./messages";
import {
  readCounts,
  readDrawn,
  readItemMaterial,
  readQuarryPage,
  readSubjects,
  type CatalogueCounts,
  type ItemMaterial,
  type QuarryItem,
  type QuarryPage,
  type Subject,
} from "./records";

export type CatalogueFailureKind = "offline" | "not_found" | "invalid" | "unavailable" | "failed";

export interface CatalogueFailure {
  readonly kind: CatalogueFailureKind;
  readonly message: string;
  /** The HTTP status, absent when nothing answered or the answer was unreadable. */
  readonly status?: number;
}

export type CatalogueResult<T> =
  | { readonly ok: true; readonly value: T }
  | { readonly ok: false; readonly error: CatalogueFailure };

/** The part of `fetch` the client uses, so tests can answer without a network. */
export type CatalogueFetch = (
  url: string,
  init: { readonly headers: Readonly<Record<string, string>>; readonly signal?: AbortSignal },
) => Promise<{ readonly status: number; readonly ok: boolean; text(): Promise<string> }>;

export const relativeCatalogueBase = "/api/quarry";
/** A request the catalogue has not answered by then counts as no answer. */
export const catalogueTimeoutMs = 15000;

/** The clock the time limit runs on, replaceable so tests drive it instead of waiting. */
export interface CatalogueTimers {
  setTimer(run: () => void, ms: number): unknown;
  clearTimer(timer: unknown): void;
}

const pageTimers: CatalogueTimers = {
  setTimer: (run, ms) => setTimeout(run, ms),
  clearTimer: (timer) => clearTimeout(timer as ReturnType<typeof setTimeout>),
};
export const shufflePoolLimit = 24;
export const listLimit = 40;

const kindsByStatus: Readonly<Record<number, CatalogueFailureKind>> = {
  400: "invalid",
  404: "not_found",
  502: "offline",
  503: "unavailable",
  504: "offline",
};

/** The failure an HTTP error status stands for, with the body's own message when it has one. */
export function failureForStatus(status: number, body: unknown): CatalogueFailure {
  const error = isRecord(body) && isRecord(body["error"]) ? body["error"] : null;
  const message = error === null ? undefined : readNonEmptyString(error["message"]);
  return {
    kind: kindsByStatus[status] ?? "failed",
    message: message ?? catalogueFailureTexts.answered(status),
    status,
  };
}

const unreachable: CatalogueFailure = {
  kind: "offline",
  message: catalogueFailureTexts.unreachable,
};
const malformed: CatalogueFailure = { kind: "failed", message: catalogueFailureTexts.malformed };

function parseJson(text: string): { readonly ok: boolean; readonly value: unknown } {
  try {
    return { ok: true, value: JSON.parse(text) as unknown };
  } catch {
    return { ok: false, value: undefined };
  }
}

type Parameters = Readonly<Record<string, string | number | null | undefined>>;

/** The request address: the base, the path, and the parameters that are not empty. */
export function catalogueUrl(base: string, path: string, parameters: Parameters = {}): string {
  const query = new URLSearchParams();
  for (const [name, value] of Object.entries(parameters)) {
    if (value === null || value === undefined || value === "") continue;
    query.set(name, String(value));
  }
  const text = query.toString();
  return `${base.replace(/\/+$/, "")}${path}${text === "" ? "" : `?${text}`}`;
}

export interface Scope {
  readonly subject: string | null;
  readonly submenu: string | null;
}

export interface CatalogueClient {
  catalogue(): Promise<CatalogueResult<CatalogueCounts>>;
  subjects(): Promise<CatalogueResult<Subject[]>>;
  quarries(
    scope: Scope,
    page: { readonly limit?: number; readonly offset?: number },
  ): Promise<CatalogueResult<QuarryPage>>;
  material(quarryKey: string): Promise<CatalogueResult<ItemMaterial>>;
  /** The drawn item, or null when the scope holds none (other than the excluded one). */
  discover(scope: Scope, exclude: string | null): Promise<CatalogueResult<QuarryItem | null>>;
}

export function createCatalogueClient(
  base: string = relativeCatalogueBase,
  fetchJson: CatalogueFetch = (url, init) => fetch(url, init),
  timers: CatalogueTimers = pageTimers,
): CatalogueClient {
  /** The answer's status and body, or null when none came within the time limit. */
  async function answer(url: string): Promise<{ status: number; text: string } | null> {
    const abort = new AbortController();
    let timer: unknown = null;
    // A server that accepts and never answers would otherwise hold the surface for ever.
    const expired = new Promise<null>((done) => {
      timer = timers.setTimer(() => {
        abort.abort();
        done(null);
      }, catalogueTimeoutMs);
    });
    const answered = (async () => {
      const response = await fetchJson(url, {
        headers: { Accept: "application/json" },
        signal: abort.signal,
      });
      return { status: response.status, text: await response.text() };
    })();
    try {
      return await Promise.race([answered, expired]);
    } catch {
      return null;
    } finally {
      timers.clearTimer(timer);
      answered.catch(() => undefined);
    }
  }

  async function get<T>(
    path: string,
    parameters: Parameters,
    read: (body: unknown) => T | null | undefined,
  ): Promise<CatalogueResult<T>> {
    const got = await answer(catalogueUrl(base, path, parameters));
    if (got === null) return { ok: false, error: unreachable };
    const { status, text } = got;
    const body = parseJson(text);
    if (status < 200 || status > 299) {
      return { ok: false, error: failureForStatus(status, body.value) };
    }
    if (!body.ok) return { ok: false, error: malformed };
    const value = read(body.value);
    return value === undefined || value === null
      ? { ok: false, error: malformed }
      : { ok: true, value };
  }

  return {
    catalogue: () => get("/catalogue", {}, readCounts),
    subjects: () => get("/subjects", {}, readSubjects),
    quarries: (scope, page) =>
      get(
        "/quarries",
        {
          subject: scope.subject,
          submenu: scope.submenu,
          limit: page.limit ?? listLimit,
          offset: page.offset,
        },
        readQuarryPage,
      ),
    material: (quarryKey) =>
      get(`/quarries/${encodeURIComponent(quarryKey)}`, {}, readItemMaterial),
    async discover(scope, exclude) {
      // A discover answer of "no item" is a value, not a malformed answer.
      const drawn = await get(
        "/discover",
        { subject: scope.subject, submenu: scope.submenu, exclude },
        (body) => {
          const item = readDrawn(body);
          return item === undefined ? undefined : { item };
        },
      );
      return drawn.ok ? { ok: true, value: drawn.value.item } : drawn;
    },
  };
}
