import { CompareDialog } from '../compare/lazy_compare_dialog';
import { useEffect, useMemo, useState, type ReactNode } from 'react';
import {
  Alert,
  App,
  Button,
  Card,
  Col,
  Collapse,
  Divider,
  Dropdown,
  Empty,
  Flex,
  Progress,
  Row,
  Space,
  Spin,
  Table,
  Tabs,
  Tag,
  Tooltip,
  Typography,
} from 'antd';
import {
  ClearOutlined,
  CopyOutlined,
  DownloadOutlined,
  FileOutlined,
  MoreOutlined,
  WarningOutlined,
} from '@ant-design/icons';
import type { ResponseRecord } from '../../state/types';
import { useAppSelector } from '../../state/hooks';
import { durationColor, formatResponseSize, statusColor } from '../common/format';
import { CodeView, JsonTree } from './lazy_viewers';
import {
  MAX_PARSED_BODY,
  canPreviewImage,
  copyText,
  detectContentKind,
  downloadBaseName,
  getHeader,
  mediaType,
  rawResponseText,
  type ContentKind,
} from './content';
import { downloadBinary, downloadText } from './downloads';
import { formatXmlOffThread } from './format_off_thread';
import { CurlDialog, copyCurl } from './curl_dialog';

interface Prepared {
  kind: ContentKind;
  text: string;
  parsed: { value: unknown } | null;
  parseError: string | null;
  tab: 'pretty' | 'raw';
}

function prepare(response: ResponseRecord): Prepared {
  const contentType = getHeader(response.metadata.headers, 'content-type');
  if (response.metadata.isBinary) return { kind: 'text', text: '', parsed: null, parseError: null, tab: 'pretty' };
  const kind = detectContentKind(contentType, response.body);
  if (kind === 'json') {
    if (response.body.length > MAX_PARSED_BODY) return { kind, text: response.body, parsed: null, parseError: null, tab: 'raw' };
    try {
      return { kind, text: response.body, parsed: { value: JSON.parse(response.body) as unknown }, parseError: null, tab: 'pretty' };
    } catch (error) {
      return { kind, text: response.body, parsed: null, parseError: error instanceof Error ? error.message : 'Invalid JSON', tab: 'raw' };
    }
  }
  if (kind === 'xml') return { kind, text: response.body, parsed: null, parseError: null, tab: 'pretty' };
  return { kind, text: response.body, parsed: null, parseError: null, tab: 'raw' };
}

interface Props {
  response: ResponseRecord | null;
  loading: boolean;
  dark: boolean;
  onClear?: () => void;
}

export function ResponseViewer({ response, loading, dark, onClear }: Props) {
  const { message } = App.useApp();
  const url = useAppSelector((s) => s.request.url);
  const prepared = useMemo(() => (response ? prepare(response) : null), [response]);
  const [tab, setTab] = useState<string>('pretty');
  const [display, setDisplay] = useState('');
  const [curlOpen, setCurlOpen] = useState(false);
  const [comparing, setComparing] = useState(false);

  useEffect(() => {
    if (prepared == null) return;
    setTab(prepared.tab);
    setDisplay(prepared.text);
    if (prepared.kind !== 'xml') return;
    let live = true;
    void formatXmlOffThread(prepared.text).then((text) => {
      if (live) setDisplay(text);
    });
    return () => {
      live = false;
    };
  }, [prepared]);

  if (loading) {
    return (
      <div className="response-empty" data-testid="response-loading">
        <Spin />
        <Typography.Text type="secondary">Loading response...</Typography.Text>
      </div>
    );
  }
  if (response == null || prepared == null) {
    return (
      <div className="response-empty" data-testid="response-empty">
        <Empty
          description={
            <>
              <Typography.Text strong>Send a request to see the response</Typography.Text>
              <br />
              <Typography.Text type="secondary">Configure your request in the Request tab, then click the Send button</Typography.Text>
            </>
          }
        />
      </div>
    );
  }

  const meta = response.metadata;
  const binary = meta.isBinary === true;
  const notify = { success: (t: string) => void message.success(t), error: (t: string) => void message.error(t) };

  const copyResponse = () => {
    if (binary) return void downloadBinary(response, notify);
    navigator.clipboard
      .writeText(copyText(response.body, prepared.parsed))
      .then(() => void message.success('Response data copied to clipboard'))
      .catch(() => void message.error('Failed to copy to clipboard'));
  };

  const menuItems = [
    ...(binary
      ? []
      : [
          {
            key: 'formatted',
            label: 'Download as JSON (formatted)',
            disabled: prepared.parsed == null,
            onClick: () => void downloadText(downloadBaseName(url), '.json', JSON.stringify(prepared.parsed?.value, null, 2), notify),
          },
          {
            key: 'raw',
            label: 'Download raw (headers + body)',
            onClick: () => void downloadText(downloadBaseName(url), '.txt', rawResponseText(response), notify),
          },
          {
            key: 'minified',
            label: 'Download as JSON (minified)',
            disabled: prepared.parsed == null,
            onClick: () => void downloadText(downloadBaseName(url), '.json', JSON.stringify(prepared.parsed?.value), notify),
          },
          { type: 'divider' as const },
        ]),
    { key: 'compare', label: 'Compare', onClick: () => setComparing(true) },
    { type: 'divider' as const },
    { key: 'view-curl', label: 'View cURL', onClick: () => setCurlOpen(true) },
    { key: 'copy-curl', label: 'Copy cURL', onClick: () => void copyCurl(notify) },
    ...(onClear ? [{ type: 'divider' as const }, { key: 'clear', label: 'Clear Response', onClick: onClear }] : []),
  ];

  return (
    <div className="response-viewer" data-testid="response-viewer">
      <Flex className="response-meta" align="center" justify="space-between" wrap gap={8}>
        <Space size={12} wrap>
          <Tag color={statusColor(meta.status)} data-testid="response-status" className="status-tag">
            {meta.status}
          </Tag>
          <Typography.Text data-testid="response-time" style={{ color: `var(--time-${durationColor(meta.time_ms)})` }}>
            {meta.time_ms} ms
          </Typography.Text>
          <Typography.Text data-testid="response-size" type="secondary">
            {formatResponseSize(meta.size_bytes)}
          </Typography.Text>
        </Space>
        <Space>
          <Tooltip title={binary ? 'Download' : 'Copy Response'}>
            <Button
              aria-label={binary ? 'Download' : 'Copy Response'}
              icon={binary ? <DownloadOutlined /> : <CopyOutlined />}
              disabled={response.body === ''}
              onClick={copyResponse}
            />
          </Tooltip>
          {onClear && (
            <Tooltip title="Clear Response">
              <Button danger aria-label="Clear Response" icon={<ClearOutlined />} onClick={onClear} />
            </Tooltip>
          )}
          <Dropdown menu={{ items: menuItems }} trigger={['click']}>
            <Button aria-label="More actions" icon={<MoreOutlined />} />
          </Dropdown>
        </Space>
      </Flex>
      <Tabs
        className="response-tabs"
        activeKey={tab}
        onChange={setTab}
        items={[
          { key: 'pretty', label: 'Pretty', children: <PrettyTab response={response} prepared={prepared} display={display} dark={dark} notify={notify} /> },
          { key: 'raw', label: 'Raw', children: <RawTab response={response} dark={dark} /> },
          { key: 'headers', label: 'Headers', children: <HeaderTable headers={meta.headers} /> },
          { key: 'info', label: 'Info', children: <InfoTab response={response} prepared={prepared} /> },
        ]}
      />
      <CurlDialog open={curlOpen} onClose={() => setCurlOpen(false)} dark={dark} />
      {comparing && <CompareDialog start={{ from: 'response', current: response }} onClose={() => setComparing(false)} />}
    </div>
  );
}

interface TabProps {
  response: ResponseRecord;
  prepared: Prepared;
  display: string;
  dark: boolean;
  notify: { success(t: string): void; error(t: string): void };
}

function PrettyTab({ response, prepared, display, dark, notify }: TabProps) {
  if (response.metadata.isTruncated) return <TooLarge response={response} />;
  if (response.metadata.isBinary) return <BinaryView response={response} onDownload={() => void downloadBinary(response, notify)} />;
  if (prepared.parsed != null) return <JsonTree value={prepared.parsed.value} />;
  return <CodeView text={display} language={prepared.kind} dark={dark} testId="pretty-code" />;
}

function RawTab({ response, dark }: { response: ResponseRecord; dark: boolean }) {
  if (response.metadata.isTruncated) return <TooLarge response={response} />;
  if (response.metadata.isBinary) {
    const preview = response.body.slice(0, 500) + (response.body.length > 500 ? '...' : '');
    return (
      <div className="tab-scroll">
        <Alert
          type="info"
          message="Binary Response"
          description={
            <span>
              This is base64-encoded binary data. Use the <strong>Download</strong> button in the Pretty tab to get the original file.
            </span>
          }
        />
        <Typography.Paragraph strong style={{ marginTop: 12 }}>
          Base64 preview (first 500 chars):
        </Typography.Paragraph>
        <pre className="mono-block">{preview}</pre>
      </div>
    );
  }
  if (response.body === '') return <Typography.Text type="secondary">No response body</Typography.Text>;
  return <CodeView text={response.body} language="text" dark={dark} testId="raw-code" />;
}

function sizeText(bytes: number): string {
  return formatResponseSize(bytes);
}

function TooLarge({ response }: { response: ResponseRecord }) {
  return (
    <div className="response-center">
      <WarningOutlined style={{ fontSize: 40, color: '#faad14' }} />
      <Typography.Title level={4}>Response Too Large</Typography.Title>
      <Typography.Text>{response.metadata.truncatedReason || 'Response was too large to load'}</Typography.Text>
      <Typography.Text type="secondary">Total size: {sizeText(response.metadata.size_bytes)}</Typography.Text>
      <Alert
        type="info"
        style={{ marginTop: 12 }}
        message={
          <span>
            The response headers and status are still available in the <strong>Headers</strong> and <strong>Info</strong> tabs.
          </span>
        }
      />
    </div>
  );
}

function BinaryView({ response, onDownload }: { response: ResponseRecord; onDownload(): void }) {
  const contentType = getHeader(response.metadata.headers, 'content-type') ?? 'application/octet-stream';
  const preview = canPreviewImage(contentType, response.metadata.size_bytes);
  return (
    <div className="response-center" data-testid="binary-view">
      {preview ? (
        <img className="binary-preview" alt="Response preview" src={`data:${mediaType(contentType)};base64,${response.body}`} />
      ) : (
        <FileOutlined style={{ fontSize: 48 }} />
      )}
      <Typography.Title level={4}>Binary Response</Typography.Title>
      <Space>
        <Tag>{contentType}</Tag>
        <Typography.Text type="secondary">{sizeText(response.metadata.size_bytes)}</Typography.Text>
      </Space>
      {response.metadata.fileName && <Typography.Text>Filename: {response.metadata.fileName}</Typography.Text>}
      <Button type="primary" size="large" icon={<DownloadOutlined />} onClick={onDownload}>
        Download File
      </Button>
    </div>
  );
}

export function HeaderTable({ headers }: { headers: Record<string, string | string[]> }) {
  const rows = Object.entries(headers).flatMap(([name, value]) =>
    (Array.isArray(value) ? value : [value]).map((v, i) => ({ key: `${name}#${i}`, name, value: v })),
  );
  return (
    <Table
      size="small"
      pagination={false}
      dataSource={rows}
      data-testid="response-headers"
      columns={[
        { title: 'Header', dataIndex: 'name', width: '35%', render: (t: string) => <span className="mono-text">{t}</span> },
        { title: 'Value', dataIndex: 'value', render: (t: string) => <span className="mono-text break-all">{t}</span> },
      ]}
    />
  );
}

const STATUS_WORDS: Record<number, string> = {
  200: 'OK',
  201: 'Created',
  204: 'No Content',
  400: 'Bad Request',
  401: 'Unauthorized',
  403: 'Forbidden',
  404: 'Not Found',
  500: 'Server Error',
};

function Tile({ title, children }: { title: string; children: ReactNode }) {
  return (
    <Col xs={24} sm={12} lg={6}>
      <Card size="small" title={title}>
        {children}
      </Card>
    </Col>
  );
}

function InfoTab({ response, prepared }: { response: ResponseRecord; prepared: Prepared }) {
  const request = useAppSelector((s) => s.request);
  const meta = response.metadata;
  const statusTone = meta.status >= 200 && meta.status < 300 ? '#52c41a' : meta.status >= 400 ? '#ff4d4f' : '#fa8c16';
  const timeTone = meta.time_ms < 500 ? '#52c41a' : meta.time_ms < 1500 ? '#fa8c16' : '#ff4d4f';
  const contentType = getHeader(meta.headers, 'content-type');
  const xCache = getHeader(meta.headers, 'x-cache');
  const cacheControl = getHeader(meta.headers, 'cache-control');
  return (
    <div className="tab-scroll">
      <Card size="small" title="Response Summary">
        <Row gutter={[12, 12]}>
          <Tile title="Status">
            <Typography.Text strong style={{ color: statusTone, fontSize: 20 }}>
              {meta.status}
            </Typography.Text>{' '}
            {STATUS_WORDS[meta.status] ?? ''}
          </Tile>
          <Tile title="Response Time">
            <Typography.Text strong style={{ color: timeTone, fontSize: 20 }}>
              {meta.time_ms} ms
            </Typography.Text>
            <Progress percent={Math.min(100, (meta.time_ms / 3000) * 100)} showInfo={false} strokeColor={timeTone} size="small" />
          </Tile>
          <Tile title="Response Size">
            <Typography.Text strong style={{ fontSize: 20 }}>
              {formatResponseSize(meta.size_bytes)}
            </Typography.Text>
            <div>
              <Typography.Text type="secondary">{meta.size_bytes.toLocaleString('en-US')} bytes</Typography.Text>
            </div>
          </Tile>
          <Tile title="Content Type">
            <Typography.Text>{contentType?.split(';')[0] ?? 'Not specified'}</Typography.Text>
          </Tile>
        </Row>
        <Divider style={{ margin: '12px 0' }} />
        <Space size={24} wrap>
          <span>
            <Typography.Text strong>Server:</Typography.Text> {getHeader(meta.headers, 'server') ?? 'Not specified'}
          </span>
          <span>
            <Typography.Text strong>Cache Status:</Typography.Text>{' '}
            {xCache != null ? (xCache === 'HIT' ? <Tag color="green">HIT</Tag> : xCache) : (cacheControl ?? 'No cache info')}
          </span>
        </Space>
      </Card>
      <Card size="small" title="Request Details" style={{ marginTop: 12 }}>
        <div>
          <Typography.Text strong>Method:</Typography.Text> {request.method}
        </div>
        <div className="break-all">
          <Typography.Text strong>URL:</Typography.Text> {request.url}
        </div>
      </Card>
      <Collapse
        style={{ marginTop: 12 }}
        items={[
          {
            key: 'structure',
            label: (
              <span>
                Response Structure {prepared.parsed != null && <Tag>JSON</Tag>}
              </span>
            ),
            children:
              prepared.parsed != null ? (
                <JsonTree value={prepared.parsed.value} height={300} />
              ) : response.body !== '' ? (
                <pre className="mono-block">{response.body.slice(0, 20000)}</pre>
              ) : (
                'No response body'
              ),
          },
          { key: 'response-headers', label: 'Response Headers', children: <HeaderTable headers={meta.headers} /> },
          {
            key: 'request-headers',
            label: 'Request Headers',
            children: (
              <HeaderTable
                headers={Object.fromEntries(request.headers.filter((h) => h.enabled !== false && h.key !== '').map((h) => [h.key, h.value ?? '']))}
              />
            ),
          },
          {
            key: 'timing',
            label: 'Timing Breakdown',
            children: (
              <>
                <div>
                  <Typography.Text strong>Total Time:</Typography.Text> {meta.time_ms} ms
                </div>
                <Typography.Text type="secondary">
                  Note: This includes DNS lookup, connection, TLS handshake, request upload, and response download time.
                </Typography.Text>
              </>
            ),
          },
        ]}
      />
    </div>
  );
}
