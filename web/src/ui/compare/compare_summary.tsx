import { App, Button, Collapse, Dropdown, Flex, Space, Spin, Statistic, Tag, Typography } from 'antd';
import { CopyOutlined, EditOutlined, MinusCircleOutlined, PlusCircleOutlined, SwapOutlined } from '@ant-design/icons';
import type { ChangedPath, CompareReply } from '../../bridge/commands';

const KIND_ICONS: Record<ChangedPath['kind'], JSX.Element> = {
  added: <PlusCircleOutlined style={{ color: '#52c41a' }} />,
  removed: <MinusCircleOutlined style={{ color: '#ff4d4f' }} />,
  type_changed: <SwapOutlined style={{ color: '#722ed1' }} />,
  modified: <EditOutlined style={{ color: '#fa8c16' }} />,
};

function pathDetail(path: ChangedPath): string | null {
  if (path.kind === 'type_changed') return `${path.leftType} → ${path.rightType}`;
  if (path.kind === 'modified' && path.leftValue != null && path.rightValue != null) return `${path.leftValue} → ${path.rightValue}`;
  return null;
}

function ChangedPaths({ reply, computing }: { reply: CompareReply; computing: boolean }) {
  const { message } = App.useApp();
  const result = reply.changedPaths;
  const copy = (text: string, done: string) =>
    void navigator.clipboard
      .writeText(text)
      .then(() => void message.success(done))
      .catch(() => void message.error('Failed to copy to clipboard'));
  let body: JSX.Element;
  if (computing || result == null) {
    body = (
      <Space>
        <Spin size="small" />
        <Typography.Text type="secondary">Computing changed paths...</Typography.Text>
      </Space>
    );
  } else {
    body = (
      <>
        <Flex gap={24} align="center" wrap>
          <Statistic title="Structure changes" value={result.structureChanges} />
          <Statistic title="Value changes" value={result.valueChanges} />
          <Dropdown
            menu={{
              items: [
                { key: 'text', label: 'Copy as Text', onClick: () => copy(result.text, 'Copied as text') },
                { key: 'patch', label: 'Copy as JSON Patch', onClick: () => copy(result.jsonPatch, 'Copied as JSON Patch') },
              ],
            }}
          >
            <Button icon={<CopyOutlined />}>Copy</Button>
          </Dropdown>
        </Flex>
        {result.truncated && <Typography.Text type="warning">Results truncated - too many changes to display</Typography.Text>}
        {result.paths.length === 0 ? (
          <Typography.Text type="secondary">No structural differences found</Typography.Text>
        ) : (
          <ul className="compare-paths" aria-label="Changed paths">
            {result.paths.map((path, index) => {
              const detail = pathDetail(path);
              return (
                <li key={`${path.path}:${index}`} data-kind={path.kind}>
                  {KIND_ICONS[path.kind]}
                  <Typography.Text code>{path.path}</Typography.Text>
                  {detail != null && <Typography.Text type="secondary">{detail}</Typography.Text>}
                </li>
              );
            })}
          </ul>
        )}
      </>
    );
  }
  return <Collapse defaultActiveKey={['paths']} items={[{ key: 'paths', label: 'Changed Paths', children: body }]} />;
}

const sameOrNot = (differs: boolean) => (differs ? <Tag color="red">Different</Tag> : <Tag color="green">Identical</Tag>);

function NameTags({ label, names }: { label: string; names: string[] }) {
  if (names.length === 0) return null;
  return (
    <div>
      <Typography.Text>{label}</Typography.Text>
      {names.map((name) => (
        <Tag key={name}>{name}</Tag>
      ))}
    </div>
  );
}

/** Whether status, headers and body agree, and for differing bodies which paths changed. */
export function CompareSummary({ reply, computing }: { reply: CompareReply | null; computing: boolean }) {
  if (reply == null) return <Typography.Text type="secondary">Select two responses to compare</Typography.Text>;
  const { comparison } = reply;
  const headers = comparison.differences.headers;
  const headersDiffer = headers.added.length + headers.removed.length + headers.changed.length > 0;
  return (
    <Flex vertical gap={12} data-testid="compare-summary">
      <Typography.Title level={5} style={{ margin: 0 }}>
        {comparison.identical ? 'Responses are identical' : 'Responses have differences'}
      </Typography.Title>
      <div>
        <Typography.Text>Status Code: </Typography.Text>
        {sameOrNot(comparison.differences.statusCode)}
        {comparison.differences.statusCode && (
          <Typography.Text type="secondary">
            Baseline: {reply.baseline.status} vs Compare To: {reply.compareTo.status}
          </Typography.Text>
        )}
      </div>
      <div>
        <Typography.Text>Headers: </Typography.Text>
        {sameOrNot(headersDiffer)}
        <NameTags label="Added in Compare To: " names={headers.added} />
        <NameTags label="Missing in Compare To: " names={headers.removed} />
        <NameTags label="Changed values: " names={headers.changed} />
      </div>
      <div>
        <Typography.Text>Body: </Typography.Text>
        {sameOrNot(comparison.differences.body)}
      </div>
      {comparison.differences.body && <ChangedPaths reply={reply} computing={computing} />}
    </Flex>
  );
}
