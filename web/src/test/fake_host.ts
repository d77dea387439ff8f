import { vi } from 'vitest';
import type { VorlentIpc } from '../bridge/host_ipc';

type Handler = (name: string, args: object) => unknown;

/** A stand-in for the desktop window's injected bridge, with a way to fire host events. */
export function installFakeIpc(handler: Handler = () => null) {
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  const invoke = vi.fn(async (name: string, args: object) => handler(name, args));
  const ipc: VorlentIpc = {
    invoke,
    listen(event, cb) {
      const set = listeners.get(event) ?? new Set();
      set.add(cb);
      listeners.set(event, set);
      return () => set.delete(cb);
    },
  };
  window.__VORLENT_IPC__ = ipc;
  return {
    invoke,
    emit(event: string, payload: unknown = null) {
      for (const cb of [...(listeners.get(event) ?? [])]) cb(payload);
    },
    listenerCount(event: string) {
      return listeners.get(event)?.size ?? 0;
    },
  };
}

export function removeFakeIpc(): void {
  delete window.__VORLENT_IPC__;
}
