import { useEffect, useState } from 'react';
import {
  Alert,
  App,
  Badge,
  Button,
  Divider,
  Flex,
  Input,
  InputNumber,
  Popconfirm,
  Radio,
  Select,
  Space,
  Switch,
  Tabs,
  Tag,
  Tooltip,
  Typography,
  Upload,
  Form,
  Segmented,
  Table,
  Checkbox,
} from 'antd';
import {
  CopyOutlined,
  DeleteOutlined,
  InboxOutlined,
  LoadingOutlined,
  PlusOutlined,
  FileOutlined,
  ImportOutlined,
} from '@ant-design/icons';
import { errorText } from '../../bridge/host_ipc';
import { useAppSelector, useDispatch, useDraft } from '../../state/hooks';
import type { AuthConfig, BodyType, FormDataRow, RequestSettings, StoreAction } from '../../state/types';
import { DraftCell, KeyValueTable } from './key_value_table';
import { BODY_MODES, authSummary, commonHeaders, headerValueSuggestions, HEADER_NAMES } from './request_rules';
import { UrlBar } from './url_bar';
import { ImportRequestDialog } from './import_request_dialog';
import { MissingVariablesBanner } from './missing_variables_banner';
import { AttachError, attachBrowserFile, chooseFile, lastSegment, type ChosenFile } from './file_choice';

function useIntent() {
  const dispatch = useDispatch();
  const { message } = App.useApp();
  return (action: StoreAction) =>
    dispatch(action).catch((error: unknown) => {
      void message.error(errorText(error));
    });
}

const enabledCount = (rows: Array<{ enabled?: boolean; key: string }>) =>
  rows.filter((r) => r.enabled !== false && r.key !== '').length;

export function RequestPanel() {
  // Only what the tab bar shows: each tab reads its own part, so a keystroke in one field does
  // not re-render every tab.
  const paramCount = useAppSelector((s) => enabledCount(s.request.params));
  const pathCount = useAppSelector((s) => s.request.pathParams.length);
  const headerCount = useAppSelector((s) => enabledCount(s.request.headers));
  const bodyDisabled = useAppSelector((s) => !s.requestView.bodyAllowed);

  const label = (text: string, count: number) => (
    <span>
      {text}
      {count > 0 && <Badge count={count} size="small" color="#8c8c8c" style={{ marginLeft: 6 }} />}
    </span>
  );

  return (
    <div className="request-panel" data-testid="request-panel">
      <UrlBar />
      <MissingVariablesBanner />
      <Tabs
        className="request-tabs"
        defaultActiveKey="params"
        items={[
          { key: 'params', label: label('Params', paramCount), children: <ParamsTab /> },
          { key: 'path', label: label('Path', pathCount), children: <PathTab /> },
          { key: 'headers', label: label('Headers', headerCount), children: <HeadersTab /> },
          { key: 'body', label: 'Body', disabled: bodyDisabled, children: <BodyTab /> },
          { key: 'auth', label: 'Auth', children: <AuthTab /> },
          { key: 'settings', label: 'Settings', children: <SettingsTab /> },
          { key: 'actions', label: 'Actions', children: <ActionsTab /> },
        ]}
      />
    </div>
  );
}

function ParamsTab() {
  const params = useAppSelector((s) => s.request.params);
  const preview = useAppSelector((s) => s.requestView.queryPreview);
  const intent = useIntent();
  return (
    <div className="tab-body">
      <Button icon={<PlusOutlined />} onClick={() => void intent({ type: 'request/addNumberedQueryParam', payload: null })}>
        Add Parameter
      </Button>
      <KeyValueTable
        rows={params}
        testId="params-table"
        actions={{ update: 'request/updateQueryParam', remove: 'request/removeQueryParam', rowKey: 'param' }}
        keyPlaceholder="Parameter name"
        valuePlaceholder="Parameter value"
        deleteTooltip="Delete parameter"
      />
      <UrlPreview url={preview} testId="params-preview" />
    </div>
  );
}

function UrlPreview({ url, testId }: { url: string; testId: string }) {
  return (
    <div className="url-preview" data-testid={testId}>
      <Typography.Text type="secondary">Preview URL:</Typography.Text> <span className="mono-text break-all">{url}</span>
    </div>
  );
}

function PathTab() {
  const pathParams = useAppSelector((s) => s.request.pathParams);
  const url = useAppSelector((s) => s.request.url);
  const missing = useAppSelector((s) => s.requestView.missingPathParams);
  const intent = useIntent();
  // Names come from the URL's {name} segments; keep the rows in step with it.
  useEffect(() => {
    void intent({ type: 'request/syncPathParamsFromUrl', payload: url });
  }, [url]);
  const preview = useAppSelector((s) => s.requestView.pathPreview);
  if (pathParams.length === 0) {
    return (
      <div className="tab-body">
        <Alert
          type="info"
          showIcon
          message="No Path Parameters"
          description={
            <>
              Path parameters are detected from <Typography.Text code>{'{paramName}'}</Typography.Text> patterns in the
              URL, for example <Typography.Text code>{'https://api.example.com/users/{userId}/posts/{postId}'}</Typography.Text>.
            </>
          }
        />
      </div>
    );
  }
  return (
    <div className="tab-body">
      {missing.length > 0 && (
        <Alert
          type="warning"
          showIcon
          message="Missing Path Parameters"
          description={
            <>
              The following path parameters need values:{' '}
              {missing.map((name) => (
                <Tag key={name} color="orange" className="mono-tag">{`{${name}}`}</Tag>
              ))}
            </>
          }
        />
      )}
      <KeyValueTable
        rows={pathParams}
        fixedKeys
        actions={{ update: 'request/updatePathParam', remove: 'request/removePathParam', rowKey: 'param' }}
      />
      <UrlPreview url={preview} testId="path-preview" />
    </div>
  );
}

function HeadersTab() {
  const headers = useAppSelector((s) => s.request.headers);
  const method = useAppSelector((s) => s.request.method);
  const ignored = useAppSelector((s) => s.requestView.authorizationHeaderIgnored);
  const sensitive = useAppSelector((s) => s.requestView.sensitiveHeaders);
  const intent = useIntent();
  return (
    <div className="tab-body">
      {ignored && (
        <Alert
          type="warning"
          showIcon
          message="Authorization Header Ignored"
          description="This Authorization header will be ignored because Auth is configured in the Auth tab. To use this header instead, set Auth to 'No Auth'."
        />
      )}
      <Space>
        <Button icon={<PlusOutlined />} onClick={() => void intent({ type: 'request/addHeader', payload: { key: '', value: '' } })}>
          Add Header
        </Button>
        <Button
          onClick={() => {
            for (const row of commonHeaders(method)) void intent({ type: 'request/addHeader', payload: row });
          }}
        >
          Add Common Headers
        </Button>
      </Space>
      <KeyValueTable
        rows={headers}
        testId="headers-table"
        sensitive={sensitive}
        actions={{ update: 'request/updateHeader', remove: 'request/removeHeader', rowKey: 'header' }}
        keyPlaceholder="Header name (e.g., X-Custom-Header)"
        valuePlaceholder="Header value"
        keySuggestions={HEADER_NAMES}
        valueSuggestions={headerValueSuggestions}
        deleteTooltip="Delete header"
      />
    </div>
  );
}

function BodyTab() {
  const bodyType = useAppSelector((s) => s.request.bodyType);
  // The host keeps the mode within the lock after every change; the tab only shows it.
  const locked = useAppSelector((s) => s.requestView.lockedBodyMode);
  const intent = useIntent();

  return (
    <div className="tab-body">
      <Radio.Group
        aria-label="Body type"
        value={bodyType}
        optionType="button"
        onChange={(e) => void intent({ type: 'request/setBodyType', payload: e.target.value as BodyType })}
        options={BODY_MODES.map((m) => ({
          value: m.value,
          label: m.label,
          disabled: locked != null && m.value !== 'none' && m.value !== locked,
        }))}
      />
      {bodyType === 'none' && <Typography.Text type="secondary">This request does not have a body.</Typography.Text>}
      {bodyType === 'json' && <JsonBody />}
      {bodyType === 'raw' && <RawBody />}
      {bodyType === 'form-data' && <FormDataBody />}
      {bodyType === 'x-www-form-urlencoded' && <UrlEncodedBody />}
      {bodyType === 'binary' && <BinaryBody />}
    </div>
  );
}

function JsonBody() {
  const json = useAppSelector((s) => s.request.body.json);
  const dispatch = useDispatch();
  const { message } = App.useApp();
  const [draft, setDraft] = useDraft(json, (next: string) => dispatch({ type: 'request/setJsonBody', payload: next }));
  const height = Math.min(600, Math.max(250, Math.round(window.innerHeight * 0.4)));

  return (
    <div className="json-body">
      <Flex justify="flex-end" gap={8}>
        <Tooltip title="Copy">
          <Button
            size="small"
            aria-label="Copy JSON body"
            icon={<CopyOutlined />}
            onClick={() => {
              if (draft === '') return;
              navigator.clipboard
                .writeText(draft)
                .then(() => void message.success('JSON body copied'))
                .catch(() => void message.error('Failed to copy to clipboard'));
            }}
          />
        </Tooltip>
        <Button
          size="small"
          onClick={() => {
            try {
              setDraft(JSON.stringify(JSON.parse(draft), null, 2));
            } catch {
              void message.error('Invalid JSON');
            }
          }}
        >
          Format
        </Button>
      </Flex>
      <Input.TextArea
        aria-label="JSON body"
        data-testid="json-body"
        className="mono-text"
        value={draft}
        spellCheck={false}
        placeholder={'{\n  "key": "value"\n}'}
        style={{ height, resize: 'vertical' }}
        onChange={(e) => setDraft(e.target.value)}
        onKeyDown={(e) => {
          if (e.key !== 'Tab' || e.shiftKey) return;
          e.preventDefault();
          const area = e.currentTarget;
          const start = area.selectionStart;
          const end = area.selectionEnd;
          const next = `${draft.slice(0, start)}  ${draft.slice(end)}`;
          setDraft(next);
          requestAnimationFrame(() => area.setSelectionRange(start + 2, start + 2));
        }}
      />
    </div>
  );
}

function RawBody() {
  const raw = useAppSelector((s) => s.request.body.raw);
  const dispatch = useDispatch();
  const [draft, setDraft] = useDraft(raw, (next: string) => dispatch({ type: 'request/setRawBody', payload: next }));
  return (
    <Input.TextArea
      aria-label="Raw body"
      className="mono-text"
      autoSize={{ minRows: 10, maxRows: 20 }}
      placeholder="Enter raw body content"
      value={draft}
      onChange={(e) => setDraft(e.target.value)}
    />
  );
}

function FormDataBody() {
  const rows = useAppSelector((s) => s.request.body.formData);
  const intent = useIntent();
  const dispatch = useDispatch();
  const { message } = App.useApp();
  const update = (index: number, data: FormDataRow) => dispatch({ type: 'request/updateFormData', payload: { index, data } });

  const pick = async (index: number, row: FormDataRow) => {
    let chosen: ChosenFile | null;
    try {
      chosen = await chooseFile('Select File');
    } catch (error) {
      if (error instanceof AttachError) {
        void message.error(error.message);
        return;
      }
      console.error('Failed to open file dialog:', error);
      void message.error('Failed to open file picker');
      return;
    }
    if (chosen == null) return;
    await update(index, { ...row, value: chosen.path, fileName: chosen.fileName }).catch(() => undefined);
  };

  return (
    <div>
      <Button
        icon={<PlusOutlined />}
        onClick={() => void intent({ type: 'request/addFormData', payload: { key: '', value: '', type: 'text' } })}
      >
        Add Field
      </Button>
      <Table<FormDataRow>
        size="small"
        pagination={false}
        rowKey={(_r, i) => String(i)}
        dataSource={rows}
        columns={[
          {
            key: 'enabled',
            width: 40,
            render: (_v, row, i) => (
              <Checkbox
                aria-label={`Enable field ${i + 1}`}
                checked={row.enabled !== false}
                onChange={(e) => void update(i, { ...row, enabled: e.target.checked }).catch(() => undefined)}
              />
            ),
          },
          {
            title: 'Key',
            key: 'key',
            render: (_v, row, i) =>
              row.enabled === false ? (
                <Input disabled value={row.key} />
              ) : (
                <DraftCell value={row.key} label={`Field ${i + 1}`} placeholder="Parameter name" commit={(key) => update(i, { ...row, key })} />
              ),
          },
          {
            title: 'Value',
            key: 'value',
            render: (_v, row, i) => {
              const off = row.enabled === false;
              if (row.type === 'file') {
                return (
                  <Space>
                    <Button disabled={off} icon={<FileOutlined />} onClick={() => void pick(i, row)}>
                      {row.fileName || 'Select File'}
                    </Button>
                    {row.value !== '' && (
                      <Button
                        size="small"
                        type="text"
                        aria-label="Clear file"
                        disabled={off}
                        icon={<DeleteOutlined />}
                        onClick={() => void update(i, { ...row, value: '', fileName: '' }).catch(() => undefined)}
                      />
                    )}
                  </Space>
                );
              }
              return off ? (
                <Input disabled value={row.value} />
              ) : (
                <DraftCell value={row.value} label={`Field value ${i + 1}`} placeholder="Parameter value" commit={(value) => update(i, { ...row, value })} />
              );
            },
          },
          {
            title: 'Type',
            key: 'type',
            width: 130,
            render: (_v, row, i) => (
              <Segmented
                size="small"
                disabled={row.enabled === false}
                value={row.type}
                options={[
                  { value: 'text', label: 'Text' },
                  { value: 'file', label: 'File' },
                ]}
                onChange={(type) => {
                  const { fileName: _dropped, ...rest } = row;
                  void update(i, { ...rest, type: type as 'text' | 'file', value: '' }).catch(() => undefined);
                }}
              />
            ),
          },
          {
            key: 'remove',
            width: 50,
            render: (_v, _row, i) => (
              <Button
                type="text"
                danger
                aria-label="Delete field"
                icon={<DeleteOutlined />}
                onClick={() => void intent({ type: 'request/removeFormData', payload: i })}
              />
            ),
          },
        ]}
      />
    </div>
  );
}

function UrlEncodedBody() {
  const rows = useAppSelector((s) => s.request.body.urlencoded);
  const intent = useIntent();
  return (
    <div>
      <Button icon={<PlusOutlined />} onClick={() => void intent({ type: 'request/addUrlEncoded', payload: { key: '', value: '' } })}>
        Add Parameter
      </Button>
      <KeyValueTable
        rows={rows}
        actions={{ update: 'request/updateUrlEncoded', remove: 'request/removeUrlEncoded', rowKey: 'param' }}
        keyPlaceholder="Parameter name"
        valuePlaceholder="Parameter value"
      />
    </div>
  );
}

function BinaryBody() {
  const path = useAppSelector((s) => s.request.body.binaryPath);
  const intent = useIntent();
  const { message } = App.useApp();
  const [attaching, setAttaching] = useState<string | null>(null);
  const name = path ? lastSegment(path) : null;

  // The file's bytes go to the host, which keeps a copy the send reads: a browser never tells
  // the page where a file lies.
  const attach = async (file: File) => {
    setAttaching(file.name);
    try {
      const chosen = await attachBrowserFile(file);
      await intent({ type: 'request/setBinaryPath', payload: chosen.path });
    } catch (error) {
      void message.error(errorText(error));
    } finally {
      setAttaching(null);
    }
  };

  return (
    <Upload.Dragger
      multiple={false}
      showUploadList={false}
      disabled={attaching != null}
      beforeUpload={(file) => {
        void attach(file);
        return false;
      }}
    >
      <p className="ant-upload-drag-icon">
        <InboxOutlined />
      </p>
      <p className="ant-upload-text">Click or drag file to this area to upload</p>
      <p className="ant-upload-hint">Support for a single file upload. The file will be sent as binary data.</p>
      {attaching != null ? (
        <Tag icon={<LoadingOutlined />}>{attaching}</Tag>
      ) : (
        name && (
          <Tag
            data-testid="binary-file"
            closable
            onClose={(e) => {
              e.preventDefault();
              e.stopPropagation();
              void intent({ type: 'request/setBinaryPath', payload: '' });
            }}
          >
            {name}
          </Tag>
        )
      )}
    </Upload.Dragger>
  );
}

const TIP = (
  <span>
    Tip: Use <Typography.Text code>{'{{variable_name}}'}</Typography.Text> for environment variables
  </span>
);

function AuthTab() {
  const auth = useAppSelector((s) => s.request.auth);
  const authEffective = useAppSelector((s) => s.requestView.authEffective);
  const apiKeyEffective = useAppSelector((s) => s.requestView.apiKeyEffective);
  const duplicate = useAppSelector((s) => s.requestView.authorizationHeaderIgnored);
  const intent = useIntent();
  const setAuth = (next: AuthConfig) => intent({ type: 'request/setAuth', payload: next });

  const changeType = (type: AuthConfig['type']) => {
    const next: AuthConfig = { ...auth, type };
    if (type === 'basic') {
      next.basicAuthMode = auth.basicAuthMode ?? 'credentials';
      next.basicAuth = { username: auth.basicAuth?.username ?? '', password: auth.basicAuth?.password ?? '' };
      next.basicAuthToken = auth.basicAuthToken ?? '';
    } else if (type === 'bearer') {
      next.bearerToken = auth.bearerToken ?? '';
    } else if (type === 'oauth2') {
      next.oauth2 = { accessToken: auth.oauth2?.accessToken ?? '', tokenType: auth.oauth2?.tokenType || 'Bearer' };
    }
    void setAuth(next);
  };

  return (
    <div className="tab-body auth-tab">
      <div className="auth-summary">
        <Typography.Text strong>What will be sent:</Typography.Text>{' '}
        {authSummary(auth, { authEffective, apiKeyEffective }).map((tag) => (
          <Tag key={tag.text} color={tag.color}>
            {tag.text}
          </Tag>
        ))}
      </div>
      {duplicate && (
        <Alert
          type="warning"
          showIcon
          message="Duplicate Authorization Header"
          description={'You have a manual "Authorization" header in the Headers tab. It will be ignored because Auth is enabled here.'}
        />
      )}
      <Form layout="vertical" component="div">
        <Form.Item label="Authorization">
          <Select
            aria-label="Authorization"
            value={auth.type === 'apikey' ? 'none' : auth.type}
            style={{ maxWidth: 240 }}
            onChange={changeType}
            options={[
              { value: 'none', label: 'No Auth' },
              { value: 'basic', label: 'Basic' },
              { value: 'bearer', label: 'Bearer' },
              { value: 'oauth2', label: 'OAuth 2.0' },
            ]}
          />
        </Form.Item>
        {auth.type === 'basic' && <BasicForm auth={auth} effective={authEffective} setAuth={setAuth} />}
        {auth.type === 'bearer' && (
          <>
            {!authEffective && (
              <Alert type="warning" showIcon message="Bearer auth selected but token is empty - no Authorization header will be sent" />
            )}
            <Form.Item label="Token" required extra={TIP}>
              <SecretField
                label="Token"
                value={auth.bearerToken ?? ''}
                placeholder="Enter token or {{env_variable}}"
                commit={(bearerToken) => setAuth({ ...auth, bearerToken })}
              />
            </Form.Item>
            <Alert type="info" message="Bearer Token Authentication" description={<span>Adds header: <code>{'Authorization: Bearer <token>'}</code></span>} />
          </>
        )}
        {auth.type === 'oauth2' && (
          <>
            {!authEffective && (
              <Alert type="warning" showIcon message="OAuth2 selected but access token is empty - no Authorization header will be sent" />
            )}
            <Form.Item label="Access Token" required extra={TIP}>
              <SecretField
                label="Access Token"
                value={auth.oauth2?.accessToken ?? ''}
                placeholder="Access token or {{env_variable}}"
                commit={(accessToken) => setAuth({ ...auth, oauth2: { tokenType: auth.oauth2?.tokenType ?? 'Bearer', accessToken } })}
              />
            </Form.Item>
            <Form.Item label="Token Type">
              <Select
                aria-label="Token Type"
                style={{ maxWidth: 200 }}
                value={auth.oauth2?.tokenType || 'Bearer'}
                onChange={(tokenType: string) =>
                  void setAuth({ ...auth, oauth2: { accessToken: auth.oauth2?.accessToken ?? '', tokenType } })
                }
                options={[
                  { value: 'Bearer', label: 'Bearer' },
                  { value: 'MAC', label: 'MAC' },
                ]}
              />
            </Form.Item>
            <Alert
              type="info"
              message="OAuth 2.0 Authentication"
              description={<span>Adds header: <code>{`Authorization: ${auth.oauth2?.tokenType || 'Bearer'} <token>`}</code></span>}
            />
            <Button disabled style={{ marginTop: 8 }}>
              Get New Access Token
            </Button>
          </>
        )}
        {(auth.type === 'none' || auth.type === 'apikey') && (
          <div>
            <Typography.Paragraph>No authentication is selected for this request.</Typography.Paragraph>
            <Typography.Paragraph type="secondary">Select an authentication type from the options above.</Typography.Paragraph>
          </div>
        )}
      </Form>
      <Divider />
      <ApiKeySection auth={auth} setAuth={setAuth} />
    </div>
  );
}

function BasicForm({ auth, effective, setAuth }: { auth: AuthConfig; effective: boolean; setAuth(next: AuthConfig): Promise<void> }) {
  const mode = auth.basicAuthMode ?? 'credentials';
  const user = auth.basicAuth?.username ?? '';
  const pass = auth.basicAuth?.password ?? '';
  return (
    <>
      {mode === 'credentials' && !effective && (
        <Alert type="warning" showIcon message="Basic auth selected but credentials are empty - no Authorization header will be sent" />
      )}
      {mode === 'encoded' && !effective && (
        <Alert type="warning" showIcon message="Basic auth selected but encoded token is empty - no Authorization header will be sent" />
      )}
      <Form.Item
        label="Input Mode"
        extra={
          mode === 'credentials'
            ? 'Enter username and password - they will be automatically base64 encoded'
            : 'Paste a ready Base64 token; it is sent as it is'
        }
      >
        <Radio.Group
          value={mode}
          onChange={(e) => void setAuth({ ...auth, basicAuthMode: e.target.value as 'credentials' | 'encoded' })}
          options={[
            { value: 'credentials', label: 'Username & Password' },
            { value: 'encoded', label: 'Pre-encoded Token' },
          ]}
        />
      </Form.Item>
      {mode === 'credentials' ? (
        <>
          <Form.Item label="Username" required extra={TIP}>
            <DraftCell
              label="Username"
              value={user}
              placeholder="Username or {{env_variable}}"
              commit={(username) => setAuth({ ...auth, basicAuth: { username, password: pass } })}
            />
          </Form.Item>
          <Form.Item label="Password" required>
            <SecretField
              label="Password"
              value={pass}
              placeholder="Password or {{env_variable}}"
              commit={(password) => setAuth({ ...auth, basicAuth: { username: user, password } })}
            />
          </Form.Item>
        </>
      ) : (
        <Form.Item label="Base64 Encoded Token" required extra="The Base64 text of user, colon and password">
          <SecretField
            label="Base64 Encoded Token"
            value={auth.basicAuthToken ?? ''}
            placeholder="dXNlcjpwYXNzd29yZA== or {{env_variable}}"
            commit={(basicAuthToken) => setAuth({ ...auth, basicAuthToken })}
          />
        </Form.Item>
      )}
      <Alert
        type="info"
        message="Basic Authentication"
        description={
          <span>
            Adds header:{' '}
            <code>{mode === 'credentials' ? 'Authorization: Basic <base64(user:pass)>' : 'Authorization: Basic <your-token>'}</code>
          </span>
        }
      />
    </>
  );
}

function ApiKeySection({ auth, setAuth }: { auth: AuthConfig; setAuth(next: AuthConfig): Promise<void> }) {
  const on = auth.apiKeyEnabled === true;
  const key = auth.apiKey ?? { key: 'X-API-Key', value: '', in: 'header' as const };
  return (
    <div>
      <Space>
        <Typography.Title level={5} style={{ margin: 0 }}>
          API Key
        </Typography.Title>
        <Switch
          aria-label="API Key"
          checked={on}
          checkedChildren="ON"
          unCheckedChildren="OFF"
          onChange={(checked) => {
            if (checked) {
              void setAuth({
                ...auth,
                apiKeyEnabled: true,
                apiKey: { key: auth.apiKey?.key ?? 'X-API-Key', value: auth.apiKey?.value ?? '', in: auth.apiKey?.in ?? 'header' },
              });
            } else {
              const { apiKeyEnabled: _off, ...rest } = auth;
              void setAuth(rest);
            }
          }}
        />
        <Tag color={on ? 'green' : 'default'}>{on ? 'Enabled' : 'Disabled'}</Tag>
      </Space>
      {on ? (
        <Form layout="vertical" component="div" style={{ marginTop: 12 }}>
          {key.value === '' && <Alert type="error" showIcon message="API Key is enabled but value is empty - no API key will be sent" />}
          <Form.Item label="Key Name" required>
            <DraftCell
              label="Key Name"
              value={key.key}
              placeholder="e.g. X-API-Key, api_key, Authorization"
              commit={(name) => setAuth({ ...auth, apiKey: { ...key, key: name } })}
            />
          </Form.Item>
          <Form.Item label="Value" required extra={TIP}>
            <SecretField
              label="API Key value"
              value={key.value}
              placeholder="API key value or {{env_variable}}"
              commit={(value) => setAuth({ ...auth, apiKey: { ...key, value } })}
            />
          </Form.Item>
          <Form.Item label="Add to" required>
            <Radio.Group
              value={key.in === 'query' ? 'query' : 'header'}
              onChange={(e) => void setAuth({ ...auth, apiKey: { ...key, in: e.target.value as 'header' | 'query' } })}
              options={[
                { value: 'header', label: 'Header' },
                { value: 'query', label: 'Query Parameter' },
              ]}
            />
          </Form.Item>
          <Alert
            type="info"
            message="Independent API Key"
            description={`Can be combined with any auth method above. Adds: ${key.key || 'X-API-Key'}: <value>`}
          />
        </Form>
      ) : (
        <Typography.Paragraph type="secondary" style={{ marginTop: 8 }}>
          Enable to add an API key alongside your authentication (can be used with Bearer, Basic, or OAuth2).
        </Typography.Paragraph>
      )}
    </div>
  );
}

function SecretField({ label, value, placeholder, commit }: { label: string; value: string; placeholder: string; commit(next: string): Promise<void> }) {
  const [draft, setDraft] = useDraft(value, commit);
  return <Input.Password aria-label={label} value={draft} placeholder={placeholder} onChange={(e) => setDraft(e.target.value)} />;
}

const TIMEOUT_PRESETS = [
  { label: '5s', value: 5000 },
  { label: '30s', value: 30000 },
  { label: '60s', value: 60000 },
  { label: '2m', value: 120000 },
];

function SettingsTab() {
  const own = useAppSelector((s) => s.request.settings);
  const global = useAppSelector((s) => s.ui.globalRequestSettings);
  const intent = useIntent();
  const effective = { ...global, ...(own ?? {}) };
  const custom = (name: keyof RequestSettings) =>
    own?.[name] !== undefined ? (
      <Tooltip title="This setting overrides the global default">
        <Typography.Text type="warning"> (custom)</Typography.Text>
      </Tooltip>
    ) : null;
  const set = (patch: RequestSettings) => void intent({ type: 'request/updateSettings', payload: patch });
  const hasOwn = own != null && Object.keys(own).length > 0;

  return (
    <div className="tab-body">
      <Typography.Text type="secondary">Override global defaults for this request only</Typography.Text>
      {hasOwn ? (
        <div>
          <Button onClick={() => void intent({ type: 'request/clearSettings' })}>Reset to Defaults</Button>
        </div>
      ) : (
        <Alert
          type="info"
          showIcon
          message="Using Global Defaults"
          description="This request uses the global settings. Change any setting below to create a custom override."
        />
      )}
      <Form layout="vertical" component="div">
        <Form.Item label={<span>Timeout{custom('timeout_ms')}</span>} extra="Maximum time to wait for a response. Set to 0 for no timeout.">
          <Space wrap>
            <InputNumber
              aria-label="Timeout"
              min={0}
              max={600000}
              step={1000}
              addonAfter="ms"
              value={effective.timeout_ms}
              onChange={(v) => set({ timeout_ms: typeof v === 'number' ? v : 0 })}
            />
            <Typography.Text type="secondary">({(effective.timeout_ms / 1000).toFixed(1)} seconds)</Typography.Text>
            {TIMEOUT_PRESETS.map((p) => (
              <Button key={p.label} size="small" onClick={() => set({ timeout_ms: p.value })}>
                {p.label}
              </Button>
            ))}
          </Space>
        </Form.Item>
        <Form.Item
          label={<span>Follow Redirects{custom('followRedirects')}</span>}
          extra="Automatically follow HTTP 3xx redirects. Disable to capture redirect URLs (useful for OAuth)."
        >
          <Switch
            aria-label="Follow Redirects"
            checked={effective.followRedirects}
            checkedChildren="On"
            unCheckedChildren="Off"
            onChange={(followRedirects) => set({ followRedirects })}
          />
        </Form.Item>
        <Form.Item label={<span>Max Redirects:{custom('maxRedirects')}</span>} extra="Maximum number of redirects to follow before stopping.">
          <InputNumber
            aria-label="Max Redirects"
            min={1}
            max={50}
            value={effective.maxRedirects}
            onChange={(v) => set({ maxRedirects: typeof v === 'number' ? v : 10 })}
          />
        </Form.Item>
        <Form.Item
          label={<span>URL Encoding{custom('autoEncodeUrl')}</span>}
          extra="Automatically encode special characters in URL query parameters (spaces, &, etc.)."
        >
          <Switch aria-label="URL Encoding" checked={effective.autoEncodeUrl} onChange={(autoEncodeUrl) => set({ autoEncodeUrl })} />
        </Form.Item>
        <Form.Item
          label={<span>SSL Certificate Validation{custom('validateSsl')}</span>}
          extra="Verify SSL/TLS certificates when making HTTPS requests."
        >
          <Switch aria-label="SSL Certificate Validation" checked={effective.validateSsl} onChange={(validateSsl) => set({ validateSsl })} />
        </Form.Item>
        {!effective.validateSsl && (
          <Alert
            type="warning"
            showIcon
            message="Security Warning"
            description="Disabling SSL validation is insecure. Only use for local development with self-signed certificates."
          />
        )}
      </Form>
      <Typography.Text type="secondary">
        Global defaults can be changed in Settings → General. Request-level settings override global defaults.
      </Typography.Text>
    </div>
  );
}

function ActionsTab() {
  const intent = useIntent();
  const [importOpen, setImportOpen] = useState(false);
  return (
    <div className="tab-body">
      <Space direction="vertical">
        <Button icon={<ImportOutlined />} onClick={() => setImportOpen(true)}>
          Import Request
        </Button>
        <Popconfirm title="Reset the request?" okText="Reset" okButtonProps={{ danger: true }} onConfirm={() => void intent({ type: 'request/resetRequest' })}>
          <Button danger>Reset Request</Button>
        </Popconfirm>
      </Space>
      <ImportRequestDialog open={importOpen} onClose={() => setImportOpen(false)} />
    </div>
  );
}
