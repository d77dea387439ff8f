import { useEffect, useState, type ReactNode } from 'react';
import { Input } from 'antd';
import { SearchOutlined } from '@ant-design/icons';
import { afterPaint } from '../common/after_paint';
import { useSearchText, type SearchText } from '../common/search_text';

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
