// The desktop window injects this object before any page script runs. Nothing outside
// src/bridge/ may touch it: every call to the host goes through the gateway.
export interface VorlentIpc {
  invoke(name: string, args: object): Promise<unknown>;
  listen(event: string, cb: (payload: unknown) => void): () => void;
}

declare global {
  interface Window {
    __VORLENT_IPC__?: VorlentIpc;
  }
}

export function desktopIpc(): VorlentIpc | undefined {
  return typeof window === 'undefined' ? undefined : window.__VORLENT_IPC__;
}

export function isDesktopHost(): boolean {
  return desktopIpc() != null;
}

export function errorText(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === 'string') return error;
  try {
    return JSON.stringify(error) ?? String(error);
  } catch {
    return String(error);
  }
}
