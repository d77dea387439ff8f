import { useEffect, useMemo, useState } from 'react';
import { Alert, App, Button, Checkbox, Divider, Flex, Form, Input, Modal, Select, Space, Spin, Tag, Typography } from 'antd';
import { PlusOutlined } from '@ant-design/icons';
import { renderSpecOperations, type RenderedOperations, type SpecOperation } from '../../bridge/commands';
import type { RequestSpec } from '../../state/types';
import { errorText } from '../../bridge/host_ipc';
import { useAppSelector, useDispatch, useMirror } from '../../state/hooks';
import { counted } from './spec_result';
import { cutText, findAddedRequest, folderChoices } from './explorer_logic';

/** What was added, for the toast's "Open" link. */
export interface AddedOperations {
  single: boolean;
  collectionId: string;
  count: number;
  /** One operation: the SavedRequest made of it. */
  request: { id: string; name: string; request: RequestSpec } | null;
}

interface Props {
  specId: string;
  operations: SpecOperation[];
  onClose(): void;
  onAdded(added: AddedOperations): void;
}

const NEW_ITEM = '__new__';

/** Adds one operation (named by the user) or several (named by their summaries) to a collection. */
export function AddOperationsDialog({ specId, operations, onClose, onAdded }: Props) {
  const { message } = App.useApp();
  const dispatch = useDispatch();
  const mirror = useMirror();
  const collections = useAppSelector((s) => s.collection.collections);
  const { environments, activeEnvironmentId } = useAppSelector((s) => s.environment);
  const single = operations.length === 1;

  const [rendered, setRendered] = useState<RenderedOperations | null>(null);
  const [renderError, setRenderError] = useState<string | null>(null);
  const [collectionId, setCollectionId] = useState<string | null>(collections[0]?.id ?? null);
  const [folderId, setFolderId] = useState<string | null>(null);
  const [name, setName] = useState('');
  const [checked, setChecked] = useState<ReadonlySet<string>>(new Set());
  const [addVariables, setAddVariables] = useState(false);
  const [environmentId, setEnvironmentId] = useState<string | null>(activeEnvironmentId);
  const [newCollection, setNewCollection] = useState<string | null>(null);
  const [newEnvironment, setNewEnvironment] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    let current = true;
    renderSpecOperations(
      specId,
      operations.map((op) => op.id),
    ).then(
      (reply) => {
        if (!current) return;
        setRendered(reply);
        setName(reply.rendered[0]?.name ?? '');
        setChecked(new Set(reply.preselected));
        setAddVariables(reply.allEnvVars.length > 0);
      },
      (error: unknown) => current && setRenderError(errorText(error)),
    );
    return () => {
      current = false;
    };
  }, [specId, operations]);

  const folders = useMemo(() => folderChoices(collections.find((c) => c.id === collectionId)), [collections, collectionId]);
  const envVars = rendered?.allEnvVars ?? [];
  const warnings = rendered?.rendered.flatMap((r) => r.result.warnings) ?? [];
  const count = operations.length;

  const createCollection = async () => {
    const wanted = (newCollection ?? '').trim();
    if (wanted === '') {
      void message.error('Please enter a collection name');
      return;
    }
    await dispatch({ type: 'collection/addCollection', payload: { name: wanted, description: '' } });
    const made = mirror.getState().collection?.collections.find((c) => c.name.toLowerCase() === wanted.toLowerCase());
    if (made != null) {
      setCollectionId(made.id);
      setFolderId(null);
    }
    setNewCollection(null);
    void message.success(`Created collection "${wanted}"`);
  };

  const createEnvironment = async () => {
    const wanted = (newEnvironment ?? '').trim();
    if (wanted === '') {
      void message.error('Please enter an environment name');
      return;
    }
    await dispatch({ type: 'environment/addEnvironment', payload: { name: wanted } });
    const made = mirror.getState().environment?.environments.find((e) => e.name.toLowerCase() === wanted.toLowerCase());
    if (made != null) setEnvironmentId(made.id);
    setNewEnvironment(null);
    void message.success(`Created environment "${wanted}"`);
  };

  const add = async () => {
    if (rendered == null) return;
    if (collectionId == null) {
      void message.error('Please select a collection');
      return;
    }
    if (single && name.trim() === '') {
      void message.error('Please enter a request name');
      return;
    }
    setBusy(true);
    try {
      // In order: the store refuses a name already used at the destination, also by an
      // earlier request of this batch, and the rest still go in.
      for (const entry of rendered.rendered) {
        await dispatch({
          type: 'collection/addRequest',
          payload: { collectionId, parentFolderId: folderId, name: single ? name.trim() : entry.name, request: entry.request },
        });
      }
      const variables = envVars.filter((v) => checked.has(v.name));
      if (addVariables && environmentId != null && variables.length > 0) {
        for (const v of variables) {
          await dispatch({
            type: 'environment/addTypedVariable',
            payload: { environmentId, key: v.name, value: v.defaultValue ?? '', type: 'config', source: 'auto' },
          });
        }
        void message.success(`Added ${variables.length} ${variables.length === 1 ? 'variable' : 'variables'} to environment`);
      }
      const collection = mirror.getState().collection?.collections.find((c) => c.id === collectionId);
      if (single) {
        const requestName = name.trim();
        const id = findAddedRequest(collection, folderId, requestName);
        void message.success(`Added "${requestName}" to collection`);
        onAdded({
          single,
          collectionId,
          count: 1,
          request: id != null ? { id, name: requestName, request: rendered.rendered[0]!.request } : null,
        });
      } else {
        void message.success(`Added ${count} ${count === 1 ? 'request' : 'requests'} to collection`);
        onAdded({ single, collectionId, count, request: null });
      }
      onClose();
    } catch (error) {
      void message.error(errorText(error));
    } finally {
      setBusy(false);
    }
  };

  const title = single ? 'Add to Collection' : `Add ${count} Operations to Collection`;
  const okText = single ? 'Add Request' : `Add ${count} Requests`;
  const cut = single ? 30 : 20;

  return (
    <Modal
      open
      title={title}
      width={single ? 520 : 560}
      onCancel={onClose}
      destroyOnHidden
      footer={
        <Flex justify="end" gap={8}>
          <Button onClick={onClose}>Cancel</Button>
          <Button
            type="primary"
            loading={busy}
            disabled={rendered == null || collectionId == null || (single && name.trim() === '')}
            onClick={() => void add()}
          >
            {okText}
          </Button>
        </Flex>
      }
    >
      {renderError != null ? (
        <Alert type="error" showIcon message={renderError} />
      ) : rendered == null ? (
        <Spin />
      ) : (
        <Flex vertical gap={12} data-testid="add-operations">
          {!single && (
            <Alert
              type="info"
              message={
                <Space>
                  {`${count} operations selected`}
                  {rendered.totalWarnings > 0 && <Tag color="orange">{`${rendered.totalWarnings} warnings`}</Tag>}
                </Space>
              }
              description="All operations will be added as individual requests with their parameters, headers, and body templates pre-filled."
            />
          )}
          <Form layout="vertical" component="div">
            <Typography.Text strong>Destination</Typography.Text>
            <Form.Item label="Collection" style={{ marginBottom: 8 }}>
              {newCollection != null ? (
                <Space.Compact style={{ width: '100%' }}>
                  <Input
                    autoFocus
                    aria-label="New collection name"
                    placeholder="New collection name"
                    value={newCollection}
                    onChange={(e) => setNewCollection(e.target.value)}
                    onPressEnter={() => void createCollection()}
                  />
                  <Button type="primary" onClick={() => void createCollection()}>
                    Create
                  </Button>
                  <Button onClick={() => setNewCollection(null)}>Cancel</Button>
                </Space.Compact>
              ) : (
                <Select
                  aria-label="Collection"
                  placeholder="Select a collection"
                  value={collectionId}
                  onChange={(id: string) => {
                    if (id === NEW_ITEM) {
                      setNewCollection('');
                      return;
                    }
                    setCollectionId(id);
                    setFolderId(null);
                  }}
                  options={[
                    ...collections.map((c) => ({ value: c.id, label: c.name })),
                    { value: NEW_ITEM, label: <span><PlusOutlined /> New Collection</span> },
                  ]}
                />
              )}
            </Form.Item>
            {folders.length > 0 && (
              <Form.Item label="Folder (optional)" style={{ marginBottom: 8 }}>
                <Select
                  aria-label="Folder"
                  allowClear
                  placeholder="Root (no folder)"
                  value={folderId ?? undefined}
                  onChange={(id?: string) => setFolderId(id ?? null)}
                  options={folders.map((f) => ({ value: f.id, label: f.path }))}
                />
              </Form.Item>
            )}
            {single && (
              <Form.Item label="Request Name" style={{ marginBottom: 8 }}>
                <Input aria-label="Request Name" value={name} onChange={(e) => setName(e.target.value)} />
              </Form.Item>
            )}
          </Form>
          {envVars.length > 0 && (
            <div>
              <Divider style={{ margin: '4px 0 8px' }} />
              <Typography.Text strong>{single ? `Environment Variables (${envVars.length})` : `Environment Variables (${envVars.length} unique)`}</Typography.Text>
              <Typography.Paragraph type="secondary" style={{ margin: '2px 0 6px' }}>
                {single ? 'Select variables to add to your environment:' : 'These variables are used across the selected operations:'}
              </Typography.Paragraph>
              <Flex vertical gap={2}>
                {envVars.map((v) => (
                  <Flex
                    key={v.name}
                    gap={6}
                    align="center"
                    className="operation-row"
                    style={{ height: 'auto', padding: '2px 4px' }}
                    onClick={() =>
                      setChecked((set) => {
                        const next = new Set(set);
                        if (!next.delete(v.name)) next.add(v.name);
                        return next;
                      })
                    }
                  >
                    <Checkbox checked={checked.has(v.name)} aria-label={v.name} />
                    <Typography.Text code>{v.name}</Typography.Text>
                    {v.required && <Tag color="red">required</Tag>}
                    {v.defaultValue != null && <Typography.Text type="secondary">{cutText(v.defaultValue, cut)}</Typography.Text>}
                  </Flex>
                ))}
              </Flex>
              {checked.size > 0 && (
                <Flex vertical gap={6} style={{ marginTop: 8 }}>
                  <Checkbox checked={addVariables} onChange={(e) => setAddVariables(e.target.checked)}>
                    Add selected variables to environment
                  </Checkbox>
                  {addVariables &&
                    (newEnvironment != null ? (
                      <Space.Compact style={{ width: '100%' }}>
                        <Input
                          autoFocus
                          aria-label="New environment name"
                          placeholder="New environment name"
                          value={newEnvironment}
                          onChange={(e) => setNewEnvironment(e.target.value)}
                          onPressEnter={() => void createEnvironment()}
                        />
                        <Button type="primary" onClick={() => void createEnvironment()}>
                          Create
                        </Button>
                        <Button onClick={() => setNewEnvironment(null)}>Cancel</Button>
                      </Space.Compact>
                    ) : (
                      <Select
                        aria-label="Environment"
                        placeholder="Select an environment"
                        value={environmentId}
                        onChange={(id: string) => (id === NEW_ITEM ? setNewEnvironment('') : setEnvironmentId(id))}
                        options={[
                          ...environments.map((e) => ({ value: e.id, label: e.name })),
                          { value: NEW_ITEM, label: <span><PlusOutlined /> New Environment</span> },
                        ]}
                      />
                    ))}
                </Flex>
              )}
            </div>
          )}
          {single && warnings.length > 0 && (
            <Alert
              type="warning"
              showIcon
              message={counted(warnings.length, 'rendering warning')}
              description={
                <Flex vertical>
                  {warnings.slice(0, 3).map((w, i) => (
                    <span key={i}>{w.message}</span>
                  ))}
                </Flex>
              }
            />
          )}
        </Flex>
      )}
    </Modal>
  );
}
