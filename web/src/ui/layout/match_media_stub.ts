import { vi } from 'vitest';

type MediaListener = (event: { matches: boolean; media: string }) => void;

/** jsdom has no matchMedia; antd's responsive parts and the system theme need one. */
export function stubMatchMedia(prefersDark = false) {
  const state = { prefersDark };
  const queries: Array<{ media: string; listeners: Set<MediaListener> }> = [];
  const matches = (media: string) => (media.includes('prefers-color-scheme: dark') ? state.prefersDark : false);
  vi.stubGlobal(
    'matchMedia',
    vi.fn((media: string) => {
      const entry = { media, listeners: new Set<MediaListener>() };
      queries.push(entry);
      return {
        get matches() {
          return matches(media);
        },
        media,
        onchange: null,
        addEventListener: (_type: string, cb: MediaListener) => entry.listeners.add(cb),
        removeEventListener: (_type: string, cb: MediaListener) => entry.listeners.delete(cb),
        addListener: (cb: MediaListener) => entry.listeners.add(cb),
        removeListener: (cb: MediaListener) => entry.listeners.delete(cb),
        dispatchEvent: () => false,
      };
    }),
  );
  return {
    setPrefersDark(dark: boolean) {
      state.prefersDark = dark;
      for (const { media, listeners } of queries) {
        for (const cb of [...listeners]) cb({ matches: matches(media), media });
      }
    },
  };
}
