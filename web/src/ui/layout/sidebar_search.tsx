import { useState, useSyncExternalStore, type ReactNode } from 'react';
import { Input } from 'antd';

// The sidebar's search text lives outside the sidebar's own state: a key typed into the box
// renders the box and the panel that filters by it, not the whole sidebar with its header,
// tabs and dialogs.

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

export function SidebarSearchBox({ holder, placeholder }: { holder: SearchText; placeholder: string }) {
  const value = useSearchText(holder);
  return (
    <Input.Search
      allowClear
      aria-label="Search panel"
      placeholder={placeholder}
      value={value}
      onChange={(e) => holder.set(e.target.value)}
      autoCapitalize="off"
      autoCorrect="off"
      spellCheck={false}
    />
  );
}

/** Renders `children` with the current search text, again whenever it changes. */
export function WithSearchText({ holder, children }: { holder: SearchText; children(search: string): ReactNode }) {
  return <>{children(useSearchText(holder))}</>;
}
