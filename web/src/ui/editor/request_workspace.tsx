import { useCallback, useEffect, useState, type PointerEvent as ReactPointerEvent } from 'react';
import { Button, Tabs, Tag, Tooltip, Typography } from 'antd';
import { LayoutOutlined } from '@ant-design/icons';
import { ErrorBoundary } from '../startup/error_boundary';
import { ResponseViewer } from '../response/response_viewer';
import { prefetchViewers } from '../response/lazy_viewers';
import { statusColor } from '../common/format';
import { RequestPanel } from './request_panel';
import { useSendState } from './send_context';
import { MissingVariablesDialog } from './missing_variables_dialog';
import { FavoritesList } from './favorites_list';
import { fitSide, SPLIT_MIN } from './split_size';

export type WorkspaceLayout = 'horizontal' | 'vertical' | 'tabs';

const LAYOUT_NAMES: Record<WorkspaceLayout, string> = { horizontal: 'Side by Side', vertical: 'Top/Bottom', tabs: 'Tabbed' };
const NEXT_LAYOUT: Record<WorkspaceLayout, WorkspaceLayout> = { horizontal: 'vertical', vertical: 'tabs', tabs: 'horizontal' };

const VIEWER_PREFETCH_DELAY_MS = 200;

interface Size {
  width: number;
  height: number;
}

/** The size of the element the returned ref is put on, following it as it changes. */
function useElementSize(): [(node: HTMLElement | null) => void, Size | null] {
  const [node, setNode] = useState<HTMLElement | null>(null);
  const [size, setSize] = useState<Size | null>(null);
  useEffect(() => {
    if (node == null) {
      setSize(null);
      return;
    }
    const measure = () => {
      const box = node.getBoundingClientRect();
      setSize((old) => (old?.width === box.width && old.height === box.height ? old : { width: box.width, height: box.height }));
    };
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(measure);
    observer.observe(node);
    return () => observer.disconnect();
  }, [node]);
  return [setNode, size];
}

export function RequestWorkspace({ dark }: { dark: boolean }) {
  const [layout, setLayout] = useState<WorkspaceLayout>('horizontal');
  // What the user asked for; what is drawn also leaves the other side its minimum.
  const [requestWidth, setRequestWidth] = useState(() => Math.round(window.innerWidth / 2));
  const [responseHeight, setResponseHeight] = useState(() => Math.round(window.innerHeight * 0.4));
  const [splitRef, split] = useElementSize();
  const send = useSendState();

  // Once the editor is on screen, so the first response does not wait for its viewers.
  useEffect(() => {
    const timer = setTimeout(prefetchViewers, VIEWER_PREFETCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, []);

  useEffect(() => {
    const onResize = () => {
      setRequestWidth((w) => Math.min(w, Math.round(window.innerWidth / 2)));
      setResponseHeight((h) => Math.min(h, Math.round(window.innerHeight * 0.4)));
    };
    window.addEventListener('resize', onResize);
    return () => window.removeEventListener('resize', onResize);
  }, []);

  const fitWidth = useCallback(
    (wanted: number, total: number) => fitSide(wanted, total, SPLIT_MIN.requestWidth, SPLIT_MIN.responseWidth),
    [],
  );
  const fitHeight = useCallback(
    (wanted: number, total: number) => fitSide(wanted, total, SPLIT_MIN.responseHeight, SPLIT_MIN.requestHeight),
    [],
  );
  const shownRequestWidth = split == null ? requestWidth : fitWidth(requestWidth, split.width);
  const shownResponseHeight = split == null ? responseHeight : fitHeight(responseHeight, split.height);

  const drag = (axis: 'x' | 'y') => (event: ReactPointerEvent<HTMLDivElement>) => {
    event.preventDefault();
    const box = event.currentTarget.parentElement?.getBoundingClientRect();
    if (box == null) return;
    const move = (e: PointerEvent) => {
      if (axis === 'x') setRequestWidth(fitWidth(e.clientX - box.left, box.width));
      else setResponseHeight(fitHeight(box.bottom - e.clientY, box.height));
    };
    const up = () => {
      window.removeEventListener('pointermove', move);
      window.removeEventListener('pointerup', up);
      document.body.classList.remove('split-resizing');
    };
    document.body.classList.add('split-resizing');
    window.addEventListener('pointermove', move);
    window.addEventListener('pointerup', up);
  };

  const keyResize = (axis: 'x' | 'y') => (event: React.KeyboardEvent) => {
    if (split == null) return;
    const step = event.shiftKey ? 50 : 10;
    if (axis === 'x' && (event.key === 'ArrowLeft' || event.key === 'ArrowRight')) {
      const delta = event.key === 'ArrowLeft' ? -step : step;
      setRequestWidth(fitWidth(shownRequestWidth + delta, split.width));
    } else if (axis === 'y' && (event.key === 'ArrowUp' || event.key === 'ArrowDown')) {
      const delta = event.key === 'ArrowUp' ? step : -step;
      setResponseHeight(fitHeight(shownResponseHeight + delta, split.height));
    }
  };

  const status = send.response?.metadata.status;
  const statusTag = status != null && !send.loading ? <Tag color={statusColor(status)}>{status}</Tag> : null;
  const response = (
    <ErrorBoundary fallback={<Typography.Text type="danger">Failed to render response. The data may be malformed.</Typography.Text>}>
      <ResponseViewer response={send.response} loading={send.loading} dark={dark} onClear={send.clearResponse} />
    </ErrorBoundary>
  );
  const favorites = <FavoritesList />;

  return (
    <div className="request-workspace" data-testid="request-workspace">
      <div className="workspace-bar">
        <Tooltip title={`Switch to ${LAYOUT_NAMES[NEXT_LAYOUT[layout]]}`}>
          <Button type="text" size="small" icon={<LayoutOutlined />} onClick={() => setLayout(NEXT_LAYOUT[layout])} data-testid="layout-toggle">
            {LAYOUT_NAMES[layout]}
          </Button>
        </Tooltip>
      </div>
      {layout === 'horizontal' && (
        <div className="split split-horizontal" ref={splitRef}>
          <div className="split-request" style={{ width: shownRequestWidth }}>
            <Tabs
              className="fill-tabs"
              items={[
                { key: 'request', label: 'Request', children: <RequestPanel /> },
                { key: 'favorites', label: 'Favorites', children: favorites },
              ]}
            />
          </div>
          <div
            className="split-handle split-handle-x"
            role="separator"
            aria-orientation="vertical"
            aria-label="Resize request and response"
            tabIndex={0}
            onPointerDown={drag('x')}
            onKeyDown={keyResize('x')}
          />
          <div className="split-response">
            <div className="response-header">
              <Typography.Text strong>Response</Typography.Text> {statusTag}
            </div>
            {response}
          </div>
        </div>
      )}
      {layout === 'vertical' && (
        <div className="split split-vertical" ref={splitRef}>
          <div className="split-request-top">
            <RequestPanel />
          </div>
          <div
            className="split-handle split-handle-y"
            role="separator"
            aria-orientation="horizontal"
            aria-label="Resize request and response"
            tabIndex={0}
            onPointerDown={drag('y')}
            onKeyDown={keyResize('y')}
          />
          <div className="split-response" style={{ height: shownResponseHeight, flex: 'none' }}>
            {response}
          </div>
        </div>
      )}
      {layout === 'tabs' && (
        <Tabs
          type="card"
          className="fill-tabs"
          items={[
            { key: 'request', label: 'Request', children: <RequestPanel /> },
            { key: 'response', label: <span>Response {statusTag}</span>, children: response },
            { key: 'favorites', label: 'Favorites', children: favorites },
          ]}
        />
      )}
      <MissingVariablesDialog missing={send.missing} onClose={send.closeMissing} />
    </div>
  );
}
