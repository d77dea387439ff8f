import { useEffect, useState } from 'react';
import { Form, Input, Modal } from 'antd';
import { editCollectionNode } from '../../bridge/commands';
import type { NodeKind } from './tree_rows';
import { useFlow } from './use_flow';

export interface NodeSubject {
  kind: NodeKind;
  collectionId: string;
  /** Null for the collection itself. */
  nodeId: string | null;
  name: string;
  description?: string | undefined;
}

/** Rename (and describe) a collection, folder or request; the host checks the name. */
export function EditDialog({ subject, onClose }: { subject: NodeSubject | null; onClose(): void }) {
  const flow = useFlow();
  const [name, setName] = useState('');
  const [description, setDescription] = useState('');
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    setName(subject?.name ?? '');
    setDescription(subject?.description ?? '');
  }, [subject]);

  const describes = subject != null && subject.kind !== 'request';

  const submit = async () => {
    if (subject == null || busy) return;
    setBusy(true);
    const outcome = await flow(() =>
      editCollectionNode({
        kind: subject.kind,
        collectionId: subject.collectionId,
        nodeId: subject.nodeId,
        name,
        description: describes ? description : null,
      }),
    );
    setBusy(false);
    if (outcome?.level === 'success') onClose();
  };

  return (
    <Modal
      open={subject != null}
      title={subject != null ? `Edit ${subject.kind}` : ''}
      okText="OK"
      confirmLoading={busy}
      onOk={() => void submit()}
      onCancel={onClose}
      destroyOnHidden
    >
      <Form layout="vertical">
        <Form.Item label="Name" htmlFor="edit-node-name">
          <Input id="edit-node-name" autoFocus placeholder="Enter name" value={name} onChange={(e) => setName(e.target.value)} onPressEnter={() => void submit()} />
        </Form.Item>
        {describes && (
          <Form.Item label="Description" htmlFor="edit-node-description">
            <Input.TextArea
              id="edit-node-description"
              rows={4}
              placeholder="Enter description (optional)"
              value={description}
              onChange={(e) => setDescription(e.target.value)}
            />
          </Form.Item>
        )}
      </Form>
    </Modal>
  );
}
