import { useRef, useState } from 'react';
import type { TextAreaRef } from 'antd/es/input/TextArea';
import { Alert, App, Button, Checkbox, Input, Modal, Radio, Select, Space, Typography } from 'antd';
import { ApiOutlined, CodeOutlined, FolderOutlined, ImportOutlined, SendOutlined } from '@ant-design/icons';
import { errorText } from '../../bridge/host_ipc';
import { importRequest, type ImportRequestFormat } from '../../bridge/commands';
import { useAppSelector, useDispatch } from '../../state/hooks';

// Matches the host's recogniser: the page only uses it to switch the format while typing.
export function looksLikeCurl(text: string): boolean {
  return /^curl(\.exe)?\s/i.test(text.trim());
}

const CURL_PLACEHOLDER = `curl -X GET 'https://api.example.com/users' \\
  -H 'Authorization: Bearer your-token-here'`;

const PLACEHOLDERS: Record<ImportRequestFormat, string> = {
  curl: CURL_PLACEHOLDER,
  postman: 'Paste your Postman Collection or Request JSON here.',
  openapi: 'Paste your OpenAPI definition (JSON or YAML) here.',
};

const CURL_EXAMPLE = `curl -X POST 'https://api.example.com/users' \\
  -H 'Content-Type: application/json' \\
  -d '{"name": "Ada", "role": "admin"}'`;

const POSTMAN_EXAMPLE = JSON.stringify(
  {
    name: 'Create user',
    request: {
      method: 'POST',
      header: [{ key: 'Content-Type', value: 'application/json' }],
      url: { raw: 'https://api.example.com/users', protocol: 'https', host: ['api', 'example', 'com'], path: ['users'] },
      body: { mode: 'raw', raw: '{"name": "Ada"}' },
    },
  },
  null,
  2,
);

const OPENAPI_EXAMPLE = JSON.stringify(
  {
    openapi: '3.0.0',
    info: { title: 'Users', version: '1.0.0' },
    paths: {
      '/users': {
        post: {
          requestBody: {
            content: {
              'application/json': {
                schema: { type: 'object', properties: { name: { type: 'string' } } },
                example: { name: 'Ada' },
              },
            },
          },
          responses: { '201': { description: 'Created' } },
        },
      },
    },
  },
  null,
  2,
);

function HelpBody({ format }: { format: ImportRequestFormat }) {
  if (format === 'curl') {
    return (
      <>
        <Typography.Paragraph>
          You can paste a cURL command (often copied from Chrome DevTools or other sources) to quickly create a request
          with the same properties.
        </Typography.Paragraph>
        <Typography.Text strong>Supported cURL features:</Typography.Text>
        <ul className="import-help-list">
          <li>HTTP methods (GET, POST, PUT, DELETE, etc.)</li>
          <li>Headers (-H, --header)</li>
          <li>Request body (-d, --data, --data-raw)</li>
          <li>Form data (-F)</li>
          <li>URL-encoded data (--data-urlencode)</li>
          <li>Basic authentication (-u, --user)</li>
          <li>Bearer tokens (via Authorization header)</li>
        </ul>
        <Typography.Text strong>Example:</Typography.Text>
        <pre className="import-help-example">{CURL_EXAMPLE}</pre>
      </>
    );
  }
  if (format === 'postman') {
    return (
      <>
        <Typography.Paragraph>
          You can paste a Postman Collection (v2.1) or a single request in JSON format to import it into Vorlent.
        </Typography.Paragraph>
        <Typography.Text strong>Example for a single request:</Typography.Text>
        <pre className="import-help-example">{POSTMAN_EXAMPLE}</pre>
      </>
    );
  }
  return (
    <>
      <Typography.Paragraph>
        You can paste a single OpenAPI path and operation in JSON or YAML format to import it as a request.
      </Typography.Paragraph>
      <Typography.Text strong>Example (JSON):</Typography.Text>
      <pre className="import-help-example">{OPENAPI_EXAMPLE}</pre>
    </>
  );
}

interface Props {
  open: boolean;
  onClose(): void;
}

export function ImportRequestDialog({ open, onClose }: Props) {
  const dispatch = useDispatch();
  const { message } = App.useApp();
  const collections = useAppSelector((s) => s.collection.collections);
  const [format, setFormat] = useState<ImportRequestFormat>('curl');
  const [text, setText] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [showHelp, setShowHelp] = useState(false);
  const [saveToCollection, setSaveToCollection] = useState(false);
  const [collectionId, setCollectionId] = useState<string | undefined>(undefined);
  const [name, setName] = useState('');
  const [busy, setBusy] = useState(false);
  const textBox = useRef<TextAreaRef | null>(null);

  const clear = () => {
    setText('');
    setError(null);
    setSaveToCollection(false);
    setCollectionId(undefined);
    setName('');
  };

  const close = () => {
    clear();
    setShowHelp(false);
    setFormat('curl');
    onClose();
  };

  const chooseFormat = (next: ImportRequestFormat) => {
    setFormat(next);
    setText('');
    setError(null);
  };

  const onTextChange = (next: string) => {
    setText(next);
    if (format !== 'curl' && looksLikeCurl(next)) setFormat('curl');
  };

  const runImport = async () => {
    setBusy(true);
    try {
      const request = await importRequest(format, text);
      if (saveToCollection) {
        if (!collectionId) {
          setError('Please select a collection to save to');
          return;
        }
        if (name.trim() === '') {
          setError('Please enter a name for the request');
          return;
        }
        await dispatch({ type: 'collection/addRequest', payload: { collectionId, request, name: name.trim() } });
      }
      setText('');
      if (!request.url) {
        void message.error(`The imported ${format} content does not contain a valid URL`);
        return;
      }
      await dispatch({ type: 'request/setRequest', payload: request });
      void message.success(`Request imported from ${format.toUpperCase()} successfully`);
      close();
    } catch (caught) {
      setError(errorText(caught) || `Failed to parse ${format} content`);
    } finally {
      setBusy(false);
    }
  };

  const blank = text.trim() === '';

  return (
    <Modal
      open={open}
      width={700}
      title={
        <span>
          <ImportOutlined style={{ marginRight: 8 }} />
          Import Request
        </span>
      }
      onCancel={close}
      // The dialog moves focus to itself once its opening animation ends, which overrides the
      // text box's autofocus: hand it back then, so a paste goes straight in.
      afterOpenChange={(opened) => {
        if (opened) textBox.current?.focus();
      }}
      destroyOnHidden
      footer={[
        <Button key="help" onClick={() => setShowHelp((shown) => !shown)}>
          Help
        </Button>,
        <Button key="clear" onClick={clear}>
          Clear
        </Button>,
        <Button
          key="import"
          type="primary"
          disabled={blank}
          loading={busy}
          onClick={() => void runImport()}
          data-testid="import-request-submit"
        >
          Import
        </Button>,
      ]}
    >
      <Space direction="vertical" style={{ width: '100%' }} size="middle">
        {error != null && (
          <Alert type="error" showIcon closable message="Import Error" description={error} onClose={() => setError(null)} />
        )}
        <Space>
          <Typography.Text>Import Format:</Typography.Text>
          <Radio.Group
            optionType="button"
            value={format}
            onChange={(event) => chooseFormat(event.target.value as ImportRequestFormat)}
            options={[
              { value: 'curl', label: <><CodeOutlined /> cURL</> },
              { value: 'postman', label: <><SendOutlined /> Postman</> },
              { value: 'openapi', label: <><ApiOutlined /> OpenAPI</> },
            ]}
          />
        </Space>
        {showHelp && (
          <Alert
            type="info"
            closable
            onClose={() => setShowHelp(false)}
            message={`${format.toUpperCase()} Import Help`}
            description={<HelpBody format={format} />}
          />
        )}
        <Input.TextArea
          ref={textBox}
          autoFocus
          rows={10}
          className="import-request-text"
          value={text}
          placeholder={PLACEHOLDERS[format]}
          onChange={(event) => onTextChange(event.target.value)}
          aria-label="Import content"
          data-testid="import-request-text"
        />
        <Checkbox checked={saveToCollection} onChange={(event) => setSaveToCollection(event.target.checked)}>
          <FolderOutlined /> Save to Collection
        </Checkbox>
        {saveToCollection && (
          <Space direction="vertical" style={{ width: '100%' }}>
            <Typography.Text>Collection:</Typography.Text>
            <Select
              style={{ width: '100%' }}
              placeholder="Select a collection"
              value={collectionId}
              onChange={setCollectionId}
              notFoundContent="No collections found. Create one first."
              options={collections.map((collection) => ({ value: collection.id, label: collection.name }))}
            />
            <Typography.Text>Request Name:</Typography.Text>
            <Input
              value={name}
              placeholder="Enter request name (e.g., Get Users)"
              onChange={(event) => setName(event.target.value)}
              onPressEnter={() => {
                if (!blank) void runImport();
              }}
            />
          </Space>
        )}
        <Typography.Text type="secondary">
          {format === 'curl'
            ? 'Tip: You can copy cURL commands from browser DevTools (Network tab) or other API documentation.'
            : `Tip: This will create a new request based on the imported ${format.toUpperCase()} content.`}
        </Typography.Text>
      </Space>
    </Modal>
  );
}
