// The two search commands as the panel calls them, each answer read field by field.

import type { CommandCall } from "../shell/native-services";
import {
  readSearchAnswer,
  readSearchStatus,
  type SearchAnswer,
  type SearchStatus,
} from "./search-wire";

/** The most hits one search asks for; the core refuses more than 200. */
export const searchHitLimit = 200;

export async function searchVault(
  call: CommandCall,
  vaultId: string,
  query: string,
): Promise<SearchAnswer> {
  return readSearchAnswer(await call("vault_search", { vaultId, query, limit: searchHitLimit }));
}

export async function searchStatus(call: CommandCall, vaultId: string): Promise<SearchStatus> {
  return readSearchStatus(await call("vault_search_status", { vaultId }));
}
