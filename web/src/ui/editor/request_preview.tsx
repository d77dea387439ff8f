import { useEffect, useState } from 'react';
import { Alert, Descriptions, Drawer, Tag, Typography } from 'antd';
import { requestPreview, type KeyValuePair, type RequestPreview } from '../../bridge/commands';
import { errorText } from '../../bridge/host_ipc';
import { useAppSelector } from '../../state/hooks';
import { methodColor } from './method_color';

function pairs(list: KeyValuePair[]) {
  if (list.length === 0) return '—';
  return list.map((p, i) => (
    <div key={i} className="mono-text break-all">
      {p.key}: {p.value}
    </div>
  ));
}

/** What the host will send for the edited request, resolved and with credentials masked. */
export function RequestPreviewDrawer({ open, onClose }: { open: boolean; onClose(): void }) {
  const request = useAppSelector((s) => s.request);
  const environment = useAppSelector((s) => s.environment);
  const [preview, setPreview] = useState<RequestPreview | null>(null);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    if (!open) return;
    let live = true;
    requestPreview()
      .then((value) => {
        if (!live) return;
        setPreview(value);
        setError(null);
      })
      .catch((e: unknown) => live && setError(errorText(e)));
    return () => {
      live = false;
    };
  }, [open, request, environment]);

  return (
    <Drawer open={open} onClose={onClose} title="Request Preview" width={640}>
      {error != null && <Alert type="error" showIcon message="The preview is not available" description={error} />}
      {preview != null && error == null && (
        <>
          {preview.unresolved.length > 0 && (
            <Alert
              type="warning"
              showIcon
              style={{ marginBottom: 12 }}
              message="Unresolved variables"
              description={preview.unresolved.map((line) => <div key={line}>{line}</div>)}
            />
          )}
          <Descriptions column={1} size="small" bordered>
            <Descriptions.Item label="Environment">{preview.environment}</Descriptions.Item>
            <Descriptions.Item label="Method">
              <Tag color={methodColor(preview.method)}>{preview.method}</Tag>
            </Descriptions.Item>
            <Descriptions.Item label="URL">
              <span className="mono-text break-all">{preview.url}</span>
            </Descriptions.Item>
            <Descriptions.Item label="Query">{pairs(preview.queryParams)}</Descriptions.Item>
            <Descriptions.Item label="Headers">{pairs(preview.headers)}</Descriptions.Item>
            <Descriptions.Item label="Auth">
              {preview.authType}
              {pairs(preview.authDetails)}
            </Descriptions.Item>
            <Descriptions.Item label="Body">
              {preview.bodyType}
              {preview.body != null && <pre className="mono-block">{preview.body}</pre>}
            </Descriptions.Item>
          </Descriptions>
          <Typography.Title level={5} style={{ marginTop: 16 }}>
            cURL
          </Typography.Title>
          <pre className="mono-block">{preview.curlCommand}</pre>
        </>
      )}
    </Drawer>
  );
}
