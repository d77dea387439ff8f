import { useEffect, useState } from 'react';
import { Alert, Button, Collapse, Descriptions, Flex, List, Spin, Tabs, Tag, Typography } from 'antd';
import { CloseOutlined, PlusOutlined } from '@ant-design/icons';
import { renderSpecOperations, type RenderResult, type SpecIndex, type SpecOperation } from '../../bridge/commands';
import { errorText } from '../../bridge/host_ipc';
import { explorerMethodColor, parameterCounts } from './explorer_logic';
import { counted } from './spec_result';

interface Props {
  specId: string;
  /** The spec's security schemes, from the index the list was drawn from. */
  securitySchemes: SpecIndex['securitySchemes'] | undefined;
  operation: SpecOperation;
  onClose(): void;
  onAdd(): void;
}

export function OperationDetail({ specId, securitySchemes, operation, onClose, onAdd }: Props) {
  const status = operation.issues.length === 0 ? 'Ready' : 'Warnings';
  return (
    <div data-testid="operation-detail">
      <Flex align="start" gap={6}>
        <Flex vertical gap={4} style={{ flex: 1, minWidth: 0 }}>
          <Flex gap={6} align="center" wrap>
            <Tag color={status === 'Ready' ? 'green' : 'orange'}>{status}</Tag>
            <Tag color={explorerMethodColor(operation.method)}>{operation.method}</Tag>
            <Typography.Text code className="operation-path">
              {operation.path}
            </Typography.Text>
          </Flex>
          {operation.summary != null && <Typography.Paragraph ellipsis={{ rows: 2 }} style={{ margin: 0 }}>{operation.summary}</Typography.Paragraph>}
        </Flex>
        <Button size="small" type="text" icon={<CloseOutlined />} aria-label="Close details" onClick={onClose} />
      </Flex>
      <Tabs
        size="small"
        defaultActiveKey="preview"
        items={[
          { key: 'preview', label: 'Preview', children: <PreviewTab specId={specId} operation={operation} onAdd={onAdd} /> },
          { key: 'details', label: 'Details', children: <DetailsTab securitySchemes={securitySchemes} operation={operation} /> },
        ]}
      />
    </div>
  );
}

function PreviewTab({ specId, operation, onAdd }: { specId: string; operation: SpecOperation; onAdd(): void }) {
  const [result, setResult] = useState<{ id: string; render: RenderResult } | { id: string; error: string } | null>(null);
  useEffect(() => {
    let current = true;
    renderSpecOperations(specId, [operation.id]).then(
      (reply) => {
        const first = reply.rendered[0];
        if (!current) return;
        setResult(first != null ? { id: operation.id, render: first.result } : { id: operation.id, error: 'Operation not found' });
      },
      (error: unknown) => current && setResult({ id: operation.id, error: errorText(error) }),
    );
    return () => {
      current = false;
    };
  }, [specId, operation.id]);

  if (result == null || result.id !== operation.id) return <Spin size="small" />;
  if ('error' in result) return <Typography.Text type="danger">{result.error}</Typography.Text>;
  const { request, warnings, missingVariables } = result.render;
  const body = bodyText(result.render);
  const sections = [
    request.headers.length > 0 && {
      key: 'headers',
      label: `Headers (${request.headers.length})`,
      children: (
        <pre className="operation-code">
          {request.headers
            .slice(0, 6)
            .map((h) => `${h.key}: ${h.value}`)
            .join('\n')}
        </pre>
      ),
    },
    request.params.length > 0 && {
      key: 'query',
      label: `Query Parameters (${request.params.length})`,
      children: (
        <Flex vertical>
          {request.params.map((p, i) => (
            <span key={i} className="operation-code">
              {`${p.key}=${p.value}`} {!p.enabled && <Tag>optional</Tag>}
            </span>
          ))}
        </Flex>
      ),
    },
    request.bodyType !== 'none' && {
      key: 'body',
      label: `Request Body (${request.bodyType})`,
      children: <pre className="operation-code">{body}</pre>,
    },
  ].filter((s) => s !== false);
  const envVars = missingVariables.filter((v) => v.scope === 'env');
  const requestVars = missingVariables.filter((v) => v.scope === 'request');
  return (
    <Flex vertical gap={8} data-testid="operation-preview">
      <Flex gap={6} align="center">
        <Tag color={explorerMethodColor(request.method)}>{request.method}</Tag>
        <Typography.Text code className="operation-path" data-testid="preview-url">
          {request.url}
        </Typography.Text>
      </Flex>
      {sections.length > 0 && <Collapse size="small" defaultActiveKey={['body']} items={sections} />}
      {warnings.length > 0 && (
        <Alert
          type="warning"
          showIcon
          message={counted(warnings.length, 'warning')}
          description={
            <Flex vertical>
              {warnings.map((w, i) => (
                <span key={i}>{`[${w.code}] ${w.message}`}</span>
              ))}
            </Flex>
          }
        />
      )}
      {missingVariables.length > 0 && (
        <div>
          <Typography.Text strong>{`Variables needed (${missingVariables.length})`}</Typography.Text>
          <Flex gap={4} wrap style={{ marginTop: 4 }}>
            {envVars.map((v) => (
              <Tag key={v.name} color="blue">{`env: ${v.name}`}</Tag>
            ))}
            {requestVars.map((v) => (
              <Tag key={v.name}>{v.name}</Tag>
            ))}
          </Flex>
        </div>
      )}
      <Button type="primary" icon={<PlusOutlined />} onClick={onAdd}>
        Add to Collection
      </Button>
    </Flex>
  );
}

function bodyText(render: RenderResult): string {
  const { bodyType, body } = render.request;
  if (bodyType === 'json') return body.json ?? '';
  if (bodyType === 'form-data') return (body.formData ?? []).map((r) => `${r.key}=${r.value}`).join('\n');
  if (bodyType === 'x-www-form-urlencoded') return (body.urlencoded ?? []).map((r) => `${r.key}=${r.value}`).join('\n');
  return body.raw ?? '';
}

function DetailsTab({ securitySchemes, operation }: { securitySchemes: SpecIndex['securitySchemes'] | undefined; operation: SpecOperation }) {
  const counts = parameterCounts(operation);
  const contentTypes = Object.keys(operation.requestBody?.content ?? {});
  const schemes = securitySchemes ?? {};
  const names = [...new Set(operation.security.flatMap((req) => (req != null && typeof req === 'object' ? Object.keys(req) : [])))].filter(
    (name) => name in schemes,
  );
  return (
    <Flex vertical gap={12} data-testid="operation-details">
      <div>
        <Typography.Text strong>Parameters</Typography.Text>
        {counts.length > 0 && (
          <Descriptions size="small" column={1} items={counts.map((c) => ({ key: c.label, label: c.label, children: c.text }))} />
        )}
        <List
          size="small"
          dataSource={operation.parameters}
          renderItem={(p) => {
            const declared = (p.schema as { type?: unknown } | undefined)?.type;
            const type = typeof declared === 'string' ? declared : null;
            return (
              <List.Item>
                <span>
                  <Tag>{p.in}</Tag>
                  <Typography.Text code>{p.name}</Typography.Text>
                  {p.required && <span style={{ color: '#ff4d4f' }}>*</span>}
                  {type != null && <Typography.Text type="secondary">{` (${type})`}</Typography.Text>}
                </span>
              </List.Item>
            );
          }}
        />
      </div>
      {contentTypes.length > 0 && (
        <Descriptions
          size="small"
          column={1}
          title="Request Body"
          items={[
            { key: 'required', label: 'Required', children: operation.requestBody?.required ? 'Yes' : 'No' },
            { key: 'types', label: 'Content Types', children: contentTypes.join(', ') },
          ]}
        />
      )}
      <Descriptions
        size="small"
        column={1}
        title="Authentication"
        items={[
          { key: 'schemes', label: 'Schemes', children: names.length > 0 ? names.join(', ') : 'None required' },
          ...(names.length > 0 ? [{ key: 'type', label: 'Type', children: names.map((n) => schemes[n]?.type ?? '').join(', ') }] : []),
        ]}
      />
      {operation.issues.length > 0 && (
        <Alert
          type="warning"
          showIcon
          message="Spec Issues"
          description={
            <Flex vertical>
              {operation.issues.map((issue, i) => (
                <span key={i}>{issue.message}</span>
              ))}
            </Flex>
          }
        />
      )}
    </Flex>
  );
}
