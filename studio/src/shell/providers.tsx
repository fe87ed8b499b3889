// The providers of the Studio, nested in the fixed start-up order so each is available to the
// ones after it.

import { createContext, useContext, type ReactNode } from "react";
import type { VaultStore } from "../vault/vault-store";
import type { AppearanceStore } from "./appearance-store";
import type { AccountState, UpdateService } from "./native-services";
import type { ShellStore } from "./shell-store";
import type { EditingSessions, StudioServices, WispHandover } from "./studio-services";

const AppearanceContext = createContext<AppearanceStore | null>(null);
const VaultContext = createContext<VaultStore | null>(null);
const AccountContext = createContext<AccountState | null>(null);
const UpdatesContext = createContext<UpdateService | null>(null);
const ShellContext = createContext<ShellStore | null>(null);
const HandoverContext = createContext<WispHandover | null>(null);
const EditingContext = createContext<EditingSessions | null>(null);
const ServicesContext = createContext<StudioServices | null>(null);

function required<T>(value: T | null, name: string): T {
  if (value === null) throw new Error(`${name} is used outside its provider`);
  return value;
}

export const useAppearance = () => required(useContext(AppearanceContext), "Appearance");
export const useVault = () => required(useContext(VaultContext), "Vault state");
export const useAccount = () => required(useContext(AccountContext), "Account state");
export const useUpdates = () => required(useContext(UpdatesContext), "Update service");
export const useShell = () => required(useContext(ShellContext), "Shell state");
export const useHandover = () => required(useContext(HandoverContext), "Wisp hand-over");
export const useEditing = () => required(useContext(EditingContext), "Editing sessions");
export const useServices = () => required(useContext(ServicesContext), "Studio services");

export function StudioProviders({
  services,
  children,
}: {
  services: StudioServices;
  children: ReactNode;
}) {
  return (
    <ServicesContext.Provider value={services}>
      <AppearanceContext.Provider value={services.appearance}>
        <VaultContext.Provider value={services.vault}>
          <AccountContext.Provider value={services.account}>
            <UpdatesContext.Provider value={services.updates}>
              <ShellContext.Provider value={services.shell}>
                <HandoverContext.Provider value={services.handover}>
                  <EditingContext.Provider value={services.editing}>
                    {children}
                  </EditingContext.Provider>
                </HandoverContext.Provider>
              </ShellContext.Provider>
            </UpdatesContext.Provider>
          </AccountContext.Provider>
        </VaultContext.Provider>
      </AppearanceContext.Provider>
    </ServicesContext.Provider>
  );
}
