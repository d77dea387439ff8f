import { useEffect, useState } from 'react';
import { App, Alert, Button, Descriptions, Divider, Modal, Tag, Typography } from 'antd';
import { historyResponseBody } from '../../bridge/commands';
import { useAppSelector } from '../../state/hooks';
import type { HistoryEntry } from '../../state/types';
import { relativeTime, statusColor } from '../common/format';
import { useHistoryActions } from './history_panel';

function paramsText(params: HistoryEntry['request']['params']): string[] {
  if (params == null) return [];
  if (Array.isArray(params)) return params.map((p) => `${p.key}=${p.value ?? ''}`);
  return Object.entries(params).map(([k, v]) => `${k}=${v}`);
}

/**
 * The cached body of an entry, asked of the host while the entry is shown: bodies do not travel
 * with the mirrored state. Asked again when the entry's place in the cache changes.
 */
function useCachedBody(entryId: string | null): string | null | undefined {
  const cachedSize = useAppSelector((s) => (entryId == null ? undefined : s.responseBodyCache.cacheSizes[entryId]));
  const [body, setBody] = useState<{ id: string; text: string | null } | null>(null);
  useEffect(() => {
    if (entryId == null || cachedSize === undefined) return;
    let live = true;
    historyResponseBody(entryId)
      .then((text) => live && setBody({ id: entryId, text }))
      .catch((error: unknown) => {
        console.error('Could not load the cached response body:', error);
        if (live) setBody({ id: entryId, text: null });
      });
    return () => {
      live = false;
    };
  }, [entryId, cachedSize]);
  if (entryId == null || cachedSize === undefined) return null;
  return body?.id === entryId ? body.text : undefined; // undefined: on its way
}

export function HistoryDetails({ entry, onClose }: { entry: HistoryEntry | null; onClose(): void }) {
  const cached = useCachedBody(entry?.id ?? null);
  const { message } = App.useApp();
  const actions = useHistoryActions();
  if (entry == null) return <Modal open={false} />;

  const headers = Object.entries(entry.request.headers);
  const params = paramsText(entry.request.params);
  const response = entry.response;

  return (
    <Modal
      open
      title="Request Details"
      width={700}
      onCancel={onClose}
      footer={[
        <Button
          key="use"
          onClick={() =>
            void actions.use(entry).then((ok) => {
              if (ok) onClose();
            })
          }
        >
          Use This Request
        </Button>,
        <Button
          key="copy"
          onClick={() =>
            navigator.clipboard
              .writeText(entry.request.url)
              .then(() => void message.success('URL copied to clipboard'))
              .catch(() => void message.error('Failed to copy to clipboard'))
          }
        >
          Copy URL
        </Button>,
        <Button key="close" type="primary" onClick={onClose}>
          Close
        </Button>,
      ]}
    >
      <Descriptions size="small" column={1} bordered>
        <Descriptions.Item label="Request">
          <Tag>{entry.request.method}</Tag>
          <span className="break-all">{entry.request.url}</span>
        </Descriptions.Item>
        <Descriptions.Item label="Status">
          {entry.status == null ? <Tag>N/A</Tag> : <Tag color={statusColor(entry.status)}>{entry.status}</Tag>} {entry.duration} ms
        </Descriptions.Item>
        <Descriptions.Item label="When">{relativeTime(entry.timestamp, Math.max(Date.now(), entry.timestamp))}</Descriptions.Item>
        <Descriptions.Item label="Environment">{entry.environment?.name ?? 'No Environment'}</Descriptions.Item>
      </Descriptions>
      <Divider orientation="left">Request Details</Divider>
      <Typography.Text strong>Headers:</Typography.Text>
      <pre className="mono-block">{headers.length === 0 ? 'No headers' : headers.map(([k, v]) => `${k}: ${v}`).join('\n')}</pre>
      {params.length > 0 && (
        <>
          <Typography.Text strong>Query Parameters:</Typography.Text>
          <pre className="mono-block">{params.join('\n')}</pre>
        </>
      )}
      {entry.request.body != null && (
        <>
          <Typography.Text strong>Body:</Typography.Text>
          <pre className="mono-block" style={{ maxHeight: 200 }}>
            {entry.request.body}
          </pre>
        </>
      )}
      <Divider orientation="left">Response Details</Divider>
      {entry.status == null && entry.error ? (
        <Typography.Text type="danger">{entry.error}</Typography.Text>
      ) : response == null ? (
        <Typography.Text type="secondary">No response data available</Typography.Text>
      ) : (
        <>
          <div>Status: {response.metadata.status}</div>
          <div>Time: {response.metadata.time_ms} ms</div>
          <div>Size: {response.metadata.size_bytes} bytes</div>
          <Typography.Text strong>Headers:</Typography.Text>
          <pre className="mono-block">
            {Object.entries(response.metadata.headers)
              .map(([k, v]) => `${k}: ${Array.isArray(v) ? v.join(', ') : v}`)
              .join('\n')}
          </pre>
          <Typography.Text strong>Body:</Typography.Text>
          {cached === undefined ? (
            <div>
              <Typography.Text type="secondary">Loading…</Typography.Text>
            </div>
          ) : cached != null && cached !== '' ? (
            <pre className="mono-block" style={{ maxHeight: 300 }}>
              {cached.length > 200000 ? `${cached.slice(0, 200000)}…` : cached}
            </pre>
          ) : entry.bodySize > 0 ? (
            <Alert
              type="warning"
              showIcon
              message={`Body was ${(entry.bodySize / 1024).toFixed(1)} KB. Re-send the request to view the response.`}
              action={
                <Button
                  size="small"
                  onClick={() => {
                    onClose();
                    void actions.replay(entry);
                  }}
                >
                  Re-send Request
                </Button>
              }
            />
          ) : (
            <div>
              <Typography.Text type="secondary">No body content</Typography.Text>
            </div>
          )}
        </>
      )}
    </Modal>
  );
}
