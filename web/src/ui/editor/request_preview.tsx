import { useEffect, useState } from 'react';
import { Descriptions, Drawer, Typography } from 'antd';
import { curlForCurrentRequest } from '../../bridge/commands';
import { errorText } from '../../bridge/host_ipc';
import { useAppSelector } from '../../state/hooks';
import { isSensitiveHeader, maskApiKey } from '../common/format';

/** What the editor holds, at a glance, with the command line it makes. */
export function RequestPreviewDrawer({ open, onClose }: { open: boolean; onClose(): void }) {
  const request = useAppSelector((s) => s.request);
  const [curl, setCurl] = useState<string>('');

  useEffect(() => {
    if (!open) return;
    let live = true;
    curlForCurrentRequest(true)
      .then((text) => live && setCurl(text))
      .catch((error: unknown) => live && setCurl(`# ${errorText(error)}`));
    return () => {
      live = false;
    };
  }, [open, request]);

  const headers = request.headers.filter((h) => h.enabled !== false && h.key !== '');
  const params = request.params.filter((p) => p.enabled !== false && p.key !== '');
  return (
    <Drawer open={open} onClose={onClose} title="Request Preview" width={640}>
      <Descriptions column={1} size="small" bordered>
        <Descriptions.Item label="Method">{request.method}</Descriptions.Item>
        <Descriptions.Item label="URL">
          <span className="break-all">{request.url || '—'}</span>
        </Descriptions.Item>
        <Descriptions.Item label="Query">
          {params.length === 0 ? '—' : params.map((p) => <div key={p.key} className="mono-text">{`${p.key}=${p.value ?? ''}`}</div>)}
        </Descriptions.Item>
        <Descriptions.Item label="Headers">
          {headers.length === 0
            ? '—'
            : headers.map((h, i) => (
                <div key={i} className="mono-text">
                  {h.key}: {isSensitiveHeader(h.key) ? maskApiKey(h.value ?? '') : h.value}
                </div>
              ))}
        </Descriptions.Item>
        <Descriptions.Item label="Body">{request.bodyType}</Descriptions.Item>
        <Descriptions.Item label="Auth">{request.auth.type}</Descriptions.Item>
      </Descriptions>
      <Typography.Title level={5} style={{ marginTop: 16 }}>
        cURL
      </Typography.Title>
      <pre className="mono-block">{curl}</pre>
    </Drawer>
  );
}
