import { memo, useRef, useState } from 'react';
import { Alert, App, Button, Flex, Input, Modal, Space, Spin, Tabs, Tag, Typography } from 'antd';
import { CloudDownloadOutlined, FileTextOutlined, InboxOutlined, SnippetsOutlined } from '@ant-design/icons';
import { importSpec, openFileDialog, previewSpec, type SpecPreview, type SpecSourceArgs } from '../../bridge/commands';
import { currentGateway } from '../../bridge/gateway';
import { errorText } from '../../bridge/host_ipc';
import { attachBrowserFile, lastSegment } from '../editor/file_choice';
import { counted, issueBoxes } from './spec_result';
import './explorer.css';

type TabKey = 'file' | 'url' | 'paste';

/** What the result area shows; the source is what "Import" hands the host again. */
interface Outcome {
  source: SpecSourceArgs;
  preview: SpecPreview;
}

interface Props {
  open: boolean;
  onClose(): void;
}

// Memoised: the explorer draws again on every search answer, while this dialog is mostly closed.
export const ImportSpecDialog = memo(function ImportSpecDialog({ open, onClose }: Props) {
  const { message } = App.useApp();
  const [tab, setTab] = useState<TabKey>('file');
  const [fileName, setFileName] = useState<string | null>(null);
  const [url, setUrl] = useState('');
  const [text, setText] = useState('');
  const [busy, setBusy] = useState(false);
  const [importing, setImporting] = useState(false);
  const [outcome, setOutcome] = useState<Outcome | null>(null);
  const [error, setError] = useState<string | null>(null);
  // A later answer (a slow fetch after the tab changed) must not show up in another tab.
  const run = useRef(0);
  const browserInput = useRef<HTMLInputElement>(null);

  const clear = () => {
    run.current += 1;
    setBusy(false);
    setOutcome(null);
    setError(null);
    setFileName(null);
  };

  const close = () => {
    if (importing) return;
    clear();
    setUrl('');
    setText('');
    setTab('file');
    onClose();
  };

  const parse = async (source: SpecSourceArgs, fallback = 'Failed to parse spec') => {
    const mine = ++run.current;
    setBusy(true);
    setOutcome(null);
    setError(null);
    try {
      const preview = await previewSpec(source);
      if (mine !== run.current) return null;
      setOutcome({ source, preview });
      if (preview.index == null && !preview.swagger2Detected) setError(preview.error ?? fallback);
      return preview;
    } catch (e) {
      if (mine === run.current) setError(errorText(e) || fallback);
      return null;
    } finally {
      if (mine === run.current) setBusy(false);
    }
  };

  const pickFile = async () => {
    if (busy) return;
    if (currentGateway().kind === 'served') {
      browserInput.current?.click();
      return;
    }
    try {
      const chosen = await openFileDialog({
        title: 'Select OpenAPI spec',
        multiple: false,
        filters: [{ name: 'OpenAPI Spec', extensions: ['json', 'yaml', 'yml'] }],
      });
      const path = Array.isArray(chosen) ? chosen[0] : chosen;
      if (path == null) return;
      setFileName(lastSegment(path));
      await parse({ from: 'file', path });
    } catch {
      setError('Failed to select file');
    }
  };

  const browserFile = async (file: File | undefined) => {
    if (file == null) return;
    setFileName(file.name);
    try {
      // The host reads the file from where it keeps the copy, as it reads a chosen path.
      const kept = await attachBrowserFile(file);
      await parse({ from: 'file', path: kept.path });
    } catch (e) {
      setError(errorText(e) || 'Failed to select file');
    }
  };

  const convert = async () => {
    if (outcome == null) return;
    const preview = await parse({ ...outcome.source, convertSwagger: true }, 'Conversion failed');
    if (preview?.index == null) return;
    const warnings = preview.conversionWarnings?.length ?? 0;
    if (warnings > 0) void message.info(`Converted with ${warnings} warning(s)`);
    else void message.success('Successfully converted to OpenAPI 3.0');
  };

  const doImport = async () => {
    if (outcome?.preview.index == null) {
      void message.error('No valid spec to import');
      return;
    }
    setImporting(true);
    try {
      const summary = await importSpec(outcome.source);
      void message.success(`Imported "${summary.displayName}" with ${summary.operationCount} operations`);
      setImporting(false);
      close();
    } catch (e) {
      console.error('Import error:', e);
      void message.error(errorText(e) || 'Failed to import spec');
      setImporting(false);
    }
  };

  const resultArea = <ResultArea busy={busy} outcome={outcome} error={error} onConvert={() => void convert()} />;

  const tabs = [
    {
      key: 'file',
      label: (
        <span>
          <FileTextOutlined /> File
        </span>
      ),
      children: (
        <Flex vertical gap={12}>
          <div
            className="spec-file-drop"
            role="button"
            tabIndex={0}
            data-testid="spec-file-pick"
            onClick={() => void pickFile()}
            onKeyDown={(e) => {
              if (e.key === 'Enter' || e.key === ' ') {
                e.preventDefault();
                void pickFile();
              }
            }}
          >
            <InboxOutlined className="spec-file-icon" />
            <Typography.Paragraph style={{ margin: 0 }}>Click to select an OpenAPI spec file</Typography.Paragraph>
            <Typography.Text type="secondary">Supports .json, .yaml, .yml files</Typography.Text>
          </div>
          <input
            ref={browserInput}
            type="file"
            accept=".json,.yaml,.yml"
            style={{ display: 'none' }}
            data-testid="spec-file-input"
            onChange={(e) => {
              const file = e.target.files?.[0];
              e.target.value = '';
              void browserFile(file);
            }}
          />
          {fileName != null && <Typography.Text>{`Selected: ${fileName}`}</Typography.Text>}
          {tab === 'file' && resultArea}
        </Flex>
      ),
    },
    {
      key: 'url',
      label: (
        <span>
          <CloudDownloadOutlined /> URL
        </span>
      ),
      children: (
        <Flex vertical gap={12}>
          <Space.Compact style={{ width: '100%' }}>
            <Input
              aria-label="Spec URL"
              placeholder="https://petstore3.swagger.io/api/v3/openapi.json"
              value={url}
              disabled={busy}
              onChange={(e) => setUrl(e.target.value)}
              onPressEnter={() => void parse({ from: 'url', url })}
            />
            <Button type="primary" loading={busy} onClick={() => void parse({ from: 'url', url })}>
              Fetch
            </Button>
          </Space.Compact>
          <Typography.Text type="secondary">Enter the URL to your OpenAPI specification (JSON or YAML)</Typography.Text>
          {tab === 'url' && resultArea}
        </Flex>
      ),
    },
    {
      key: 'paste',
      label: (
        <span>
          <SnippetsOutlined /> Paste
        </span>
      ),
      children: (
        <Flex vertical gap={12}>
          <Input.TextArea
            aria-label="Spec text"
            className="spec-paste"
            placeholder="Paste your OpenAPI spec here (JSON or YAML)..."
            autoSize={{ minRows: 8, maxRows: 14 }}
            value={text}
            disabled={busy}
            onChange={(e) => setText(e.target.value)}
            spellCheck={false}
          />
          <div>
            <Button type="primary" loading={busy} onClick={() => void parse({ from: 'paste', text })}>
              Parse
            </Button>
          </div>
          {tab === 'paste' && resultArea}
        </Flex>
      ),
    },
  ];

  return (
    <Modal
      open={open}
      title="Import OpenAPI Specification"
      width={560}
      onCancel={close}
      maskClosable={!importing}
      destroyOnHidden
      footer={
        <Flex justify="end" gap={8}>
          <Button onClick={close} disabled={importing}>
            Cancel
          </Button>
          <Button type="primary" disabled={outcome?.preview.index == null || busy} loading={importing} onClick={() => void doImport()}>
            Import
          </Button>
        </Flex>
      }
    >
      <Tabs
        activeKey={tab}
        onChange={(key) => {
          clear();
          setTab(key as TabKey);
        }}
        items={tabs}
      />
    </Modal>
  );
});

function ResultArea({
  busy,
  outcome,
  error,
  onConvert,
}: {
  busy: boolean;
  outcome: Outcome | null;
  error: string | null;
  onConvert(): void;
}) {
  if (busy) {
    return (
      <Flex gap={8} align="center" justify="center" className="spec-result" data-testid="spec-parsing">
        <Spin size="small" />
        <Typography.Text>Parsing specification...</Typography.Text>
      </Flex>
    );
  }
  const preview = outcome?.preview;
  const boxes = preview != null ? issueBoxes(preview.issues) : null;
  const issues = boxes != null && (
    <>
      {boxes.errorCount > 0 && (
        <Alert
          type="error"
          showIcon
          message={counted(boxes.errorCount, 'error')}
          description={
            <ul className="spec-issue-list">
              {boxes.errors.map((m, i) => (
                <li key={i}>{m}</li>
              ))}
            </ul>
          }
        />
      )}
      {boxes.warningCount > 0 && (
        <Alert
          type="warning"
          showIcon
          message={counted(boxes.warningCount, 'warning')}
          description={
            <ul className="spec-issue-list">
              {boxes.warnings.map((m, i) => (
                <li key={i}>{m}</li>
              ))}
            </ul>
          }
        />
      )}
    </>
  );
  return (
    <Flex vertical gap={8} className="spec-result" data-testid="spec-result">
      {preview?.swagger2Detected === true && preview.index == null && (
        <Alert
          type="warning"
          showIcon
          message="Swagger 2.0 Detected"
          description={
            <Flex vertical gap={8} align="start">
              <span>This is a Swagger 2.0 specification. Vorlent supports OpenAPI 3.x. You can convert it automatically.</span>
              <Button size="small" onClick={onConvert}>
                Convert to OpenAPI 3.0
              </Button>
            </Flex>
          }
        />
      )}
      {error != null && <Alert type="error" showIcon message="Parse Error" description={error} />}
      {preview?.index != null && <IndexSummaryView preview={preview} />}
      {issues}
    </Flex>
  );
}

function IndexSummaryView({ preview }: { preview: SpecPreview }) {
  // The host sums the operations; the preview carries the sums, not the operations.
  const summary = preview.index!;
  const { totalOperations, usableOperations } = summary.stats;
  const auth = Object.entries(preview.authSummaries ?? {});
  const large = preview.issues.some((i) => i.code === 'LARGE_SPEC_MODE');
  return (
    <div className="spec-summary" data-testid="spec-summary">
      <Flex gap={8} align="baseline" wrap>
        <Typography.Text strong>{summary.displayName}</Typography.Text>
        <Tag>{`v${summary.version}`}</Tag>
        <Typography.Text type="secondary">
          {`${totalOperations} operations`}
          {usableOperations !== totalOperations ? ` (${usableOperations} usable)` : ''}
        </Typography.Text>
        {large && <Tag color="orange">Large spec mode</Tag>}
      </Flex>
      <div className="spec-summary-box">
        {auth.length > 0 && (
          <div>
            <Typography.Text type="secondary">Authentication</Typography.Text>
            <div>
              {auth.map(([name, label]) => (
                <Tag key={name} color="blue">
                  {label}
                </Tag>
              ))}
            </div>
          </div>
        )}
        {summary.servers.length > 0 && (
          <div>
            <Typography.Text type="secondary">Servers</Typography.Text>
            {summary.servers.map((s, i) => (
              <div key={i} className="spec-server">
                <Typography.Text code>{s.url}</Typography.Text>
                {s.description != null && <Typography.Text type="secondary">{` ${s.description}`}</Typography.Text>}
              </div>
            ))}
          </div>
        )}
        {summary.contentTypes.length > 0 && <div>{`Content types: ${summary.contentTypes.join(', ')}`}</div>}
        {summary.bodyRequired > 0 && <div>{`${summary.bodyRequired} operations require a body`}</div>}
        {summary.requiredHeaders > 0 && <div>{`${summary.requiredHeaders} operations have required headers`}</div>}
      </div>
    </div>
  );
}
