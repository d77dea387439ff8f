import { memo, useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { App, Input, Modal, Typography, type InputRef } from 'antd';
import {
  ApiOutlined,
  AppstoreOutlined,
  FileTextOutlined,
  FolderOutlined,
  GlobalOutlined,
  HistoryOutlined,
  SearchOutlined,
} from '@ant-design/icons';
import { historyToRequest } from '../../bridge/commands';
import { errorText } from '../../bridge/host_ipc';
import { useAppSelector, useDispatch } from '../../state/hooks';
import type { HistoryEntry, RecentItem, RequestSpec } from '../../state/types';
import { methodColor } from '../editor/method_color';
import { afterPaint } from '../common/after_paint';
import { pickRecent, pickResult, type Pick } from './pick';
import {
  buildSearchIndex,
  highlightParts,
  historyEntryOf,
  savedRequestOf,
  search,
  searchTerm,
  type ResultType,
  type SearchResult,
} from './search_index';
import './palette.css';

export const DEBOUNCE_MS = 150;
const FOCUS_DELAY_MS = 100;
// More than the list's 400 px show at once.
const FIRST_SCREEN_ROWS = 10;

const GROUP_TITLES: Record<ResultType, string> = {
  collection: 'Collections',
  request: 'Requests',
  folder: 'Folders',
  history: 'History',
  environment: 'Environments',
};

interface SearchPaletteProps {
  open: boolean;
  onClose(): void;
  onSelectRequest?: ((request: RequestSpec) => void) | undefined;
  onSelectHistory?: ((entry: HistoryEntry) => void) | undefined;
}

function Highlighted({ text, query }: { text: string; query: string }) {
  const parts = highlightParts(text, query);
  return (
    <>
      {parts.map((part, i) =>
        i % 2 === 1 ? (
          <mark key={i} className="palette-mark">
            {part}
          </mark>
        ) : (
          part
        ),
      )}
    </>
  );
}

function ResultIcon({ type, method }: { type: string; method?: string | undefined }) {
  // A plain tag: fifty of them are drawn on every search, so no styled component per row.
  if (method != null) {
    return (
      <span className="palette-method" style={{ background: methodColor(method) }}>
        {method}
      </span>
    );
  }
  switch (type) {
    case 'collection':
      return <AppstoreOutlined />;
    case 'folder':
      return <FolderOutlined />;
    case 'history':
      return <HistoryOutlined />;
    case 'environment':
      return <GlobalOutlined />;
    case 'request':
      return <ApiOutlined />;
    default:
      return <FileTextOutlined />;
  }
}

interface RowProps {
  index: number;
  selected: boolean;
  type: string;
  method?: string | undefined;
  name: string;
  subtitle?: string | undefined;
  parentName?: string | undefined;
  query: string;
  onHover(index: number): void;
  onChoose(index: number): void;
}

// Memoised: moving the selection redraws the two rows it leaves and enters, not the list.
const Row = memo(function Row({ index, selected, type, method, name, subtitle, parentName, query, onHover, onChoose }: RowProps) {
  return (
    <div
      role="option"
      aria-selected={selected}
      data-index={index}
      className={selected ? 'palette-row palette-row-selected' : 'palette-row'}
      onMouseEnter={() => onHover(index)}
      onClick={() => onChoose(index)}
    >
      <span className="palette-icon">
        <ResultIcon type={type} method={method} />
      </span>
      <span className="palette-text">
        <span className="palette-name">
          <Highlighted text={name} query={query} />
        </span>
        {subtitle ? (
          <span className="palette-subtitle">
            <Highlighted text={subtitle} query={query} />
          </span>
        ) : null}
      </span>
      {parentName ? <span className="palette-parent">in {parentName}</span> : null}
    </div>
  );
});

/**
 * How many of `results` to draw: a new list draws its first screen in the frame that follows the
 * search and the rest after that frame, so a key is not held up by rows below the fold.
 */
function useRowsDrawn(results: readonly unknown[]): number {
  const [drawn, setDrawn] = useState({ of: results, rows: FIRST_SCREEN_ROWS });
  const current = drawn.of === results ? drawn : { of: results, rows: FIRST_SCREEN_ROWS };
  if (current !== drawn) setDrawn(current);
  const rest = current.rows < results.length;
  useEffect(() => {
    if (!rest) return undefined;
    let live = true;
    afterPaint(() => {
      if (live) setDrawn({ of: results, rows: results.length });
    });
    return () => {
      live = false;
    };
  }, [results, rest]);
  return current.rows;
}

/**
 * The whole-workspace quick find. Only the open palette reads the records, so a change to the
 * collections while it is closed costs nothing here.
 */
export function SearchPalette({ open, onClose, onSelectRequest, onSelectHistory }: SearchPaletteProps) {
  return (
    <Modal
      open={open}
      onCancel={onClose}
      footer={null}
      closable={false}
      width={600}
      destroyOnHidden
      styles={{ mask: { backgroundColor: 'rgba(0, 0, 0, 0.45)' }, content: { padding: 0 } }}
      className="search-palette"
      aria-label="Search palette"
    >
      {open ? <PaletteBody onClose={onClose} onSelectRequest={onSelectRequest} onSelectHistory={onSelectHistory} /> : null}
    </Modal>
  );
}

interface SearchBoxProps {
  onQuery(text: string): void;
  onMove(step: 1 | -1): void;
  onEnter(text: string): void;
}

/**
 * The input keeps its own text: a key typed redraws the box alone, and the list follows once the
 * typing pauses.
 */
function SearchBox({ onQuery, onMove, onEnter }: SearchBoxProps) {
  const [text, setText] = useState('');
  const input = useRef<InputRef>(null);

  useEffect(() => {
    const timer = setTimeout(() => input.current?.focus(), FOCUS_DELAY_MS);
    return () => clearTimeout(timer);
  }, []);

  // The pause counts from the key, not from the box's render that follows it.
  const pause = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(pause.current), []);
  const type = (next: string) => {
    setText(next);
    clearTimeout(pause.current);
    pause.current = setTimeout(() => onQuery(next), DEBOUNCE_MS);
  };

  const onKeyDown = (event: React.KeyboardEvent) => {
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      event.preventDefault();
      onMove(event.key === 'ArrowDown' ? 1 : -1);
    } else if (event.key === 'Enter') {
      event.preventDefault();
      onEnter(text);
    }
  };

  return (
    <Input
      ref={input}
      size="large"
      variant="borderless"
      prefix={<SearchOutlined />}
      suffix={<span className="palette-hint">ESC to close</span>}
      placeholder="Search collections, requests, history, environments..."
      aria-label="Search everything"
      value={text}
      onChange={(e) => type(e.target.value)}
      onKeyDown={onKeyDown}
      autoCapitalize="off"
      autoCorrect="off"
      spellCheck={false}
    />
  );
}

function PaletteBody({ onClose, onSelectRequest, onSelectHistory }: Omit<SearchPaletteProps, 'open'>) {
  const dispatch = useDispatch();
  const { message } = App.useApp();
  const collections = useAppSelector((s) => s.collection.collections);
  const history = useAppSelector((s) => s.history.entries);
  const environments = useAppSelector((s) => s.environment.environments);
  const recents = useAppSelector((s) => s.recents.items);
  const [query, setQuery] = useState('');
  const [selected, setSelected] = useState(0);
  const list = useRef<HTMLDivElement>(null);

  const index = useMemo(() => buildSearchIndex(collections, history, environments), [collections, history, environments]);
  const results = useMemo(() => search(index, query), [index, query]);
  const showingRecent = searchTerm(query) === '';
  const rowCount = showingRecent ? recents.length : results.length;
  const rowsDrawn = useRowsDrawn(results);

  // Each new query starts the selection at its first row, in the same render.
  const takeQuery = useCallback((text: string) => {
    setQuery(text);
    setSelected(0);
  }, []);
  const move = useCallback((step: 1 | -1) => setSelected((i) => Math.min(Math.max(i + step, 0), Math.max(rowCount - 1, 0))), [rowCount]);

  useEffect(() => {
    list.current?.querySelector(`[data-index="${selected}"]`)?.scrollIntoView?.({ block: 'nearest' });
  }, [selected]);

  const run = useCallback(
    async (pick: Pick, result?: SearchResult) => {
      onClose();
      try {
        await Promise.all(pick.actions.map((action) => dispatch(action)));
        if (pick.historyEntryId != null) {
          const request = await historyToRequest(pick.historyEntryId);
          await dispatch({ type: 'request/loadRequest', payload: request });
        }
      } catch (error) {
        void message.error(errorText(error));
        return;
      }
      const saved = result && savedRequestOf(result);
      if (saved != null) onSelectRequest?.(saved.request);
      const entry = result && historyEntryOf(result);
      if (entry != null) onSelectHistory?.(entry);
    },
    [dispatch, message, onClose, onSelectHistory, onSelectRequest],
  );

  const choose = useCallback(
    (at: number) => {
      if (showingRecent) {
        const item: RecentItem | undefined = recents[at];
        if (item != null) void run(pickRecent(item, index));
      } else {
        const result = results[at];
        if (result != null) void run(pickResult(result), result);
      }
    },
    [index, recents, results, run, showingRecent],
  );

  const enter = useCallback(
    (text: string) => {
      // Enter before the pause is over: choose from what is typed now, not what was searched.
      if (text !== query) {
        const fresh = search(index, text)[0];
        if (fresh != null) void run(pickResult(fresh), fresh);
        else takeQuery(text);
        return;
      }
      choose(selected);
    },
    [choose, index, query, run, selected, takeQuery],
  );

  let body: ReactNode;
  if (showingRecent) {
    body =
      recents.length === 0 ? (
        <div className="palette-empty">
          <Typography.Text>Start typing to search...</Typography.Text>
          <Typography.Text type="secondary">Search across collections, requests, history, and more</Typography.Text>
        </div>
      ) : (
        <>
          <div className="palette-group">Recent</div>
          {recents.map((item, i) => (
            <Row
              key={`${item.type}:${item.id}`}
              index={i}
              selected={i === selected}
              type={item.type}
              name={item.name}
              subtitle={item.subtitle}
              query=""
              onHover={setSelected}
              onChoose={choose}
            />
          ))}
        </>
      );
  } else if (results.length === 0) {
    body = <div className="palette-empty">No results for &quot;{query}&quot;</div>;
  } else {
    body = results.slice(0, rowsDrawn).map((result, i) => {
      return (
        <div key={`${result.type}:${result.id}`}>
          {i === 0 || results[i - 1]!.type !== result.type ? <div className="palette-group">{GROUP_TITLES[result.type]}</div> : null}
          <Row
            index={i}
            selected={i === selected}
            type={result.type}
            method={savedRequestOf(result)?.request.method}
            name={result.name}
            subtitle={result.subtitle}
            parentName={result.parentName}
            query={query}
            onHover={setSelected}
            onChoose={choose}
          />
        </div>
      );
    });
  }

  return (
    <div className="palette" data-testid="search-palette">
      <SearchBox onQuery={takeQuery} onMove={move} onEnter={enter} />
      <div className="palette-results" role="listbox" ref={list}>
        {body}
      </div>
      <div className="palette-footer">
        <span>
          <kbd>↑</kbd>
          <kbd>↓</kbd> to navigate <kbd>Enter</kbd> to select
        </span>
        {showingRecent ? null : <span>{results.length} results</span>}
      </div>
    </div>
  );
}
