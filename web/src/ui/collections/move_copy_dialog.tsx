import { useEffect, useMemo, useState } from 'react';
import { Form, Modal, Radio, Select, Tree, Typography } from 'antd';
import { moveOrCopyNode } from '../../bridge/commands';
import { useAppSelector } from '../../state/hooks';
import { allKeys, folderTree, ROOT_KEY } from './folder_tree_data';
import type { NodeKind } from './tree_rows';
import { useFlow } from './use_flow';

export interface MoveSubject {
  kind: Exclude<NodeKind, 'collection'>;
  collectionId: string;
  nodeId: string;
  name: string;
}

type Operation = 'move' | 'copy';

export function MoveCopyDialog({ subject, onClose }: { subject: MoveSubject | null; onClose(): void }) {
  const collections = useAppSelector((s) => s.collection.collections);
  const flow = useFlow();
  const [operation, setOperation] = useState<Operation>('move');
  const [target, setTarget] = useState<string | null>(null);
  const [location, setLocation] = useState<string>(ROOT_KEY);
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    setOperation('move');
    setTarget(subject?.collectionId ?? null);
    setLocation(ROOT_KEY);
  }, [subject]);

  const source = collections.find((c) => c.id === subject?.collectionId);
  const targetCollection = collections.find((c) => c.id === target);
  const disabledFolder = subject?.kind === 'folder' && operation === 'move' && target === subject.collectionId ? subject.nodeId : null;
  const treeData = useMemo(
    () => (targetCollection != null ? folderTree(targetCollection, disabledFolder) : []),
    [targetCollection, disabledFolder],
  );

  const submit = async () => {
    if (subject == null || busy) return;
    setBusy(true);
    const outcome = await flow(() =>
      moveOrCopyNode({
        operation,
        fromCollectionId: subject.collectionId,
        nodeId: subject.nodeId,
        toCollectionId: target,
        toFolderId: location === ROOT_KEY ? null : location,
      }),
    );
    setBusy(false);
    if (outcome?.level === 'success') onClose();
  };

  return (
    <Modal
      open={subject != null}
      title={`Move or Copy: ${subject?.name ?? ''}`}
      okText={operation === 'move' ? 'Move' : 'Copy'}
      confirmLoading={busy}
      onOk={() => void submit()}
      onCancel={onClose}
      destroyOnHidden
    >
      <Typography.Paragraph>
        From: <Typography.Text strong>{source?.name ?? 'Unknown'}</Typography.Text>
      </Typography.Paragraph>
      {subject?.kind === 'folder' && (
        <Typography.Paragraph type="secondary">Note: Moving/copying a folder will include all its contents</Typography.Paragraph>
      )}
      <Form layout="vertical">
        <Form.Item label="Operation" extra={operation === 'move' ? 'Move removes the item from its current location' : 'Copy creates a duplicate in the target location'}>
          <Radio.Group value={operation} onChange={(e) => setOperation(e.target.value as Operation)}>
            <Radio value="move">Move</Radio>
            <Radio value="copy">Copy</Radio>
          </Radio.Group>
        </Form.Item>
        <Form.Item label="Target Collection" htmlFor="move-target-collection">
          <Select
            id="move-target-collection"
            value={target}
            onChange={(id: string) => {
              setTarget(id);
              setLocation(ROOT_KEY);
            }}
            options={collections.map((c) => ({ value: c.id, label: c.id === subject?.collectionId ? `${c.name} (current)` : c.name }))}
          />
        </Form.Item>
        <Form.Item label="Target Location" extra="Select a folder or leave at root to place at collection level">
          {targetCollection != null && (
            <Tree
              key={targetCollection.id}
              className="move-target-tree"
              treeData={treeData}
              defaultExpandedKeys={allKeys(treeData)}
              selectedKeys={[location]}
              onSelect={(keys) => {
                if (keys.length > 0) setLocation(String(keys[0]));
              }}
            />
          )}
        </Form.Item>
      </Form>
    </Modal>
  );
}
