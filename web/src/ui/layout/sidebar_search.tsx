import { useEffect, useState, useSyncExternalStore, type ReactNode } from 'react';
import { Input } from 'antd';
import { SearchOutlined } from '@ant-design/icons';
import { afterPaint } from '../common/after_paint';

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
    <Input
      allowClear
      prefix={<SearchOutlined aria-hidden />}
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

/**
 * Renders `children` with the search text, again whenever it changes. The box shows each key
 * in the frame it was typed in; the panel that filters thousands of rows by it follows in the
 * next frame, with the text as it is then (keys typed meanwhile are taken together).
 */
export function WithSearchText({ holder, children }: { holder: SearchText; children(search: string): ReactNode }) {
  const [applied, setApplied] = useState(holder.get);
  useEffect(() => {
    let waiting = false;
    const follow = () => {
      if (waiting) return;
      waiting = true;
      afterPaint(() => {
        waiting = false;
        setApplied(holder.get());
      });
    };
    follow();
    return holder.subscribe(follow);
  }, [holder]);
  return <>{children(applied)}</>;
}
