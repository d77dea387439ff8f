import { useState, useSyncExternalStore } from 'react';

// A search text held outside React state: a key typed into a search box renders the box and
// whatever reads the text, not the component that owns the box with everything else it draws.

export interface SearchText {
  get(): string;
  set(text: string): void;
  subscribe(cb: () => void): () => void;
}

function createSearchText(): SearchText {
  let text = '';
  const listeners = new Set<() => void>();
  return {
    get: () => text,
    set(next) {
      if (next === text) return;
      text = next;
      for (const cb of [...listeners]) cb();
    },
    subscribe(cb) {
      listeners.add(cb);
      return () => listeners.delete(cb);
    },
  };
}

/** One search text for the life of the component that asks for it. */
export function useSearchTextHolder(): SearchText {
  return useState(createSearchText)[0];
}

export function useSearchText(holder: SearchText): string {
  return useSyncExternalStore(holder.subscribe, holder.get);
}
