import { memo, useCallback, useEffect, useRef, useState, type ClipboardEvent, type KeyboardEvent } from 'react';
import { App, Button, Input, Modal, Select, Space, Tag, Tooltip, Typography, List, Empty } from 'antd';
import {
  CloseCircleOutlined,
  EyeOutlined,
  ImportOutlined,
  SendOutlined,
  CodeOutlined,
  GlobalOutlined,
} from '@ant-design/icons';
import { errorText } from '../../bridge/host_ipc';
import { useAppSelector, useDispatch, useMirror } from '../../state/hooks';
import type { Environment, HttpMethod } from '../../state/types';
import { useSendState } from './send_context';
import { commitsOnPaste, extractionNotice, queryPieceCount, splitPlaceholders, variableValue } from './url_text';
import { RequestPreviewDrawer } from './request_preview';
import { methodColor } from './method_color';
import { ImportRequestDialog } from './import_request_dialog';
import { SaveRequestButton } from '../collections/save_request_button';

export const METHODS: HttpMethod[] = ['GET', 'POST', 'PUT', 'DELETE', 'PATCH', 'HEAD', 'OPTIONS'];

/** Resolves once every intent sent before it has been applied by the host. */
export function useIntentBarrier(): () => Promise<void> {
  const mirror = useMirror();
  return useCallback(() => {
    return mirror.whenIdle();
  }, [mirror]);
}

/** What the bar needs from the URL field at send time: the text as typed, and how to commit it. */
interface UrlFieldHandle {
  text: string;
  commit(value: string): Promise<void>;
}

export function UrlBar() {
  const dispatch = useDispatch();
  const { message } = App.useApp();
  const method = useAppSelector((s) => s.request.method);
  const storedUrl = useAppSelector((s) => s.request.url);
  const environments = useAppSelector((s) => s.environment.environments);
  const activeId = useAppSelector((s) => s.environment.activeEnvironmentId);
  const active = environments.find((e) => e.id === activeId);
  const environmentName = active?.name ?? 'No Environment';
  const { loading, send, cancel } = useSendState();
  const barrier = useIntentBarrier();
  const field = useRef<UrlFieldHandle | null>(null);

  const [envOpen, setEnvOpen] = useState(false);
  const [importOpen, setImportOpen] = useState(false);
  const [previewOpen, setPreviewOpen] = useState(false);

  const fail = useCallback((error: unknown) => void message.error(errorText(error)), [message]);
  // Stable, so the closed dialogs are skipped while the URL is typed.
  const closeEnv = useCallback(() => setEnvOpen(false), []);
  const closeImport = useCallback(() => setImportOpen(false), []);
  const closePreview = useCallback(() => setPreviewOpen(false), []);

  // The URL being typed is the field's own until committed; everything else is sent already.
  const settle = useCallback(async () => {
    const current = field.current;
    if (current != null && current.text !== storedUrl) await current.commit(current.text);
    await barrier();
  }, [barrier, storedUrl]);

  const startSend = useCallback(async () => {
    await settle();
    await send(false);
  }, [send, settle]);

  return (
    <div className="url-bar" data-testid="url-bar">
      <Space.Compact className="url-bar-main">
        <Select
          aria-label="Method"
          data-testid="method-select"
          value={method}
          className="method-select"
          popupMatchSelectWidth={false}
          onChange={(value: string) => void dispatch({ type: 'request/setMethod', payload: value }).catch(fail)}
          options={METHODS.map((m) => ({
            value: m,
            label: <span style={{ color: methodColor(m), fontWeight: 600 }}>{m}</span>,
          }))}
        />
        <UrlFieldMemo storedUrl={storedUrl} environment={active} handle={field} onSubmit={startSend} />
      </Space.Compact>
      {/* Icons, with their words in tooltips and accessible names: the URL gets the row. */}
      <Space.Compact className="url-bar-tools">
        <Tooltip title={`Environment: ${environmentName}`}>
          <Button
            icon={<GlobalOutlined />}
            className={`env-button ${active ? 'env-button-active' : ''}`}
            onClick={() => setEnvOpen(true)}
            aria-label={`Environment: ${environmentName}`}
            data-testid="environment-button"
          >
            <span className="env-button-label">{environmentName}</span>
          </Button>
        </Tooltip>
        <Tooltip title="Import Request">
          <Button icon={<ImportOutlined />} aria-label="Import Request" onClick={() => setImportOpen(true)} />
        </Tooltip>
        <SaveRequestButton settle={settle} />
        <Tooltip title="View full request details">
          <Button icon={<EyeOutlined />} aria-label="View full request details" onClick={() => setPreviewOpen(true)} />
        </Tooltip>
      </Space.Compact>
      {loading ? (
        <Tooltip title="Cancel">
          <Button danger className="url-bar-wordy" icon={<CloseCircleOutlined />} onClick={cancel} aria-label="Cancel" data-testid="cancel-button">
            <span className="url-bar-word">Cancel</span>
          </Button>
        </Tooltip>
      ) : (
        <Tooltip title="Send">
          <Button type="primary" className="url-bar-wordy" icon={<SendOutlined />} onClick={() => void startSend()} aria-label="Send" data-testid="send-button">
            <span className="url-bar-word">Send</span>
          </Button>
        </Tooltip>
      )}
      <EnvironmentDialogMemo open={envOpen} onClose={closeEnv} url={storedUrl} />
      <ImportRequestDialogMemo open={importOpen} onClose={closeImport} />
      <RequestPreviewDrawerMemo open={previewOpen} onClose={closePreview} />
    </div>
  );
}

interface UrlFieldProps {
  storedUrl: string;
  environment: Environment | undefined;
  /** Filled on every render with the current text and the commit. */
  handle: { current: UrlFieldHandle | null };
  onSubmit(): Promise<void>;
}

/**
 * The URL text while it is edited. Its own component so that a keystroke re-renders the field
 * alone, not the method selector, the buttons and their tooltips.
 */
function UrlField({ storedUrl, environment, handle, onSubmit }: UrlFieldProps) {
  const dispatch = useDispatch();
  const mirror = useMirror();
  const { message } = App.useApp();
  const [text, setText] = useState(storedUrl);
  const [focused, setFocused] = useState(false);
  const onFocusText = useRef(storedUrl);
  // Escape leaves the field with the restored text, but the blur handler still sees the typed
  // text of this render: it must not commit it.
  const abandoning = useRef(false);
  const inputRef = useRef<HTMLInputElement | null>(null);

  // The stored URL wins whenever it changes: a load, a reset or another page.
  useEffect(() => setText(storedUrl), [storedUrl]);

  const commit = useCallback(
    async (value: string) => {
      onFocusText.current = value;
      const fail = (error: unknown) => void message.error(errorText(error));
      if (!value.includes('?')) {
        await dispatch({ type: 'request/setUrl', payload: value }).catch(fail);
        return;
      }
      // Whether the query moves into the Params rows is the host's decision (a URL made of
      // variables keeps it); the field shows what the host stored.
      const applied = await dispatch({ type: 'request/setUrlAndExtractParams', payload: value }).then(
        () => true,
        (error: unknown) => {
          fail(error);
          return false;
        },
      );
      if (!applied) return;
      const stored = mirror.getState().request?.url ?? value;
      setText(stored);
      onFocusText.current = stored;
      const count = stored.includes('?') ? 0 : queryPieceCount(value);
      if (count > 0) void message.success({ content: extractionNotice(count), duration: 2 });
    },
    [dispatch, message, mirror],
  );
  handle.current = { text, commit };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.nativeEvent.isComposing) return;
    if (event.key === 'Enter') {
      event.preventDefault();
      void onSubmit();
    } else if (event.key === 'Escape') {
      event.preventDefault();
      const restored = onFocusText.current;
      abandoning.current = true;
      setText(restored);
      inputRef.current?.blur();
      abandoning.current = false;
      if (restored !== storedUrl) void commit(restored);
    }
  };

  const onPaste = (event: ClipboardEvent<HTMLInputElement>) => {
    const pasted = event.clipboardData.getData('text');
    if (!commitsOnPaste(pasted)) return;
    event.preventDefault();
    const input = event.currentTarget;
    const start = input.selectionStart ?? text.length;
    const end = input.selectionEnd ?? text.length;
    void commit(text.slice(0, start) + pasted + text.slice(end));
  };

  const hasVariables = splitPlaceholders(text).some((s) => s.variable != null);
  const showOverlay = !focused && hasVariables;

  return (
    <div className={`url-field ${showOverlay ? 'url-field-overlaid' : ''}`}>
      <Input
        ref={(node) => {
          inputRef.current = node?.input ?? null;
        }}
        aria-label="URL"
        data-testid="url-input"
        value={text}
        placeholder="https://api.example.com/users or {{baseUrl}}/api/users"
        onChange={(e) => setText(e.target.value)}
        onFocus={(e) => {
          setFocused(true);
          onFocusText.current = text;
          e.target.select();
        }}
        onBlur={() => {
          setFocused(false);
          if (!abandoning.current && text !== onFocusText.current) void commit(text);
        }}
        onKeyDown={onKeyDown}
        onPaste={onPaste}
        spellCheck={false}
        autoComplete="off"
        suffix={
          hasVariables ? (
            <Tooltip title="URL contains environment variables that will be substituted">
              <CodeOutlined style={{ color: environment ? '#52c41a' : '#ff4d4f' }} />
            </Tooltip>
          ) : (
            <span />
          )
        }
      />
      {showOverlay && <UrlOverlay text={text} environment={environment} onClick={() => inputRef.current?.focus()} />}
    </div>
  );
}

const UrlFieldMemo = memo(UrlField);

function UrlOverlay({ text, environment, onClick }: { text: string; environment: Environment | undefined; onClick(): void }) {
  return (
    <div className="url-overlay" aria-hidden="true" onClick={onClick}>
      {splitPlaceholders(text).map((segment, index) => {
        if (segment.variable == null) return <span key={index}>{segment.text}</span>;
        const value = variableValue(environment, segment.variable);
        const found = value != null && value !== '';
        return (
          <Tooltip key={index} title={found ? `Will be replaced with: ${value}` : 'Variable not found in active environment'}>
            <span className={`url-chip ${found ? 'url-chip-found' : 'url-chip-missing'}`}>{segment.text}</span>
          </Tooltip>
        );
      })}
    </div>
  );
}

function substitute(url: string, environment: Environment | undefined): string {
  return url.replace(/\{\{([^{}]+)\}\}/g, (whole, name: string) => {
    const value = variableValue(environment, name.trim());
    return value != null && value !== '' ? value : whole;
  });
}

function EnvironmentDialog({ open, onClose, url }: { open: boolean; onClose(): void; url: string }) {
  const dispatch = useDispatch();
  const { message } = App.useApp();
  const environments = useAppSelector((s) => s.environment.environments);
  const activeId = useAppSelector((s) => s.environment.activeEnvironmentId);
  const active = environments.find((e) => e.id === activeId);
  const preview = substitute(url, active);

  return (
    <Modal open={open} title="Environment" width={380} mask={false} footer={null} onCancel={onClose}>
      <Typography.Text strong>Select Environment:</Typography.Text>
      <div style={{ maxHeight: 150, overflowY: 'auto', marginTop: 8 }}>
        {environments.length === 0 ? (
          <Typography.Text type="secondary">No environments created. Create one in the Environments panel.</Typography.Text>
        ) : (
          <List
            size="small"
            dataSource={environments}
            renderItem={(env) => (
              <List.Item
                className={`env-choice ${env.id === activeId ? 'env-choice-active' : ''}`}
                tabIndex={0}
                role="button"
                onClick={() => choose(env)}
                onKeyDown={(e) => {
                  if (e.key === 'Enter' || e.key === ' ') choose(env);
                }}
              >
                <span>{env.name}</span>
                <Typography.Text type="secondary">({Object.keys(env.variables).length} vars)</Typography.Text>
              </List.Item>
            )}
          />
        )}
      </div>
      {active && (
        <div style={{ marginTop: 12 }}>
          <Typography.Text strong>{`Variables in "${active.name}":`}</Typography.Text>
          {Object.keys(active.variables).length === 0 ? (
            <div>
              <Typography.Text type="secondary">No variables defined in this environment</Typography.Text>
            </div>
          ) : (
            Object.keys(active.variables).map((name) => (
              <div key={name} className="env-variable-row">
                <Typography.Text code copyable={{ text: `{{${name}}}` }}>{`{{${name}}}`}</Typography.Text>
                <span> → </span>
                <Typography.Text ellipsis style={{ maxWidth: 180 }}>
                  {variableValue(active, name)}
                </Typography.Text>
              </div>
            ))
          )}
          {preview !== url && (
            <div style={{ marginTop: 8 }}>
              <Typography.Text strong>Preview URL:</Typography.Text>
              <div className="mono-text">{preview}</div>
            </div>
          )}
        </div>
      )}
      {environments.length === 0 && <Empty image={Empty.PRESENTED_IMAGE_SIMPLE} description={false} />}
      <Typography.Paragraph type="secondary" style={{ marginTop: 12, marginBottom: 0 }}>
        Use <Tag className="mono-tag">{'{{variableName}}'}</Tag> syntax to reference environment variables
      </Typography.Paragraph>
    </Modal>
  );

  function choose(env: Environment) {
    dispatch({ type: 'environment/setActiveEnvironment', payload: env.id })
      .then(() => {
        void message.success(`Switched to "${env.name}" environment`);
        onClose();
      })
      .catch((error: unknown) => void message.error(errorText(error)));
  }
}

const EnvironmentDialogMemo = memo(EnvironmentDialog);
const ImportRequestDialogMemo = memo(ImportRequestDialog);
const RequestPreviewDrawerMemo = memo(RequestPreviewDrawer);
