import { useState } from 'react';
import { Button, Form, Input, Modal, Typography } from 'antd';
import { createCollection } from '../../bridge/commands';
import { useFlow } from './use_flow';

const DEFAULT_NAME = 'My Collection';
const DEFAULT_DESCRIPTION = 'A collection of API requests';

interface Props {
  open: boolean;
  onClose(): void;
  /** The collection the host made, for the sidebar's recent items. */
  onCreated?(id: string, name: string): void;
}

export function CreateCollectionDialog({ open, onClose, onCreated }: Props) {
  const flow = useFlow();
  const [name, setName] = useState(DEFAULT_NAME);
  const [description, setDescription] = useState(DEFAULT_DESCRIPTION);
  const [busy, setBusy] = useState(false);

  const reset = () => {
    setName(DEFAULT_NAME);
    setDescription(DEFAULT_DESCRIPTION);
  };

  const submit = async () => {
    if (busy) return;
    setBusy(true);
    const outcome = await flow(() => createCollection(name, description));
    setBusy(false);
    if (outcome?.level !== 'success') return;
    onCreated?.(outcome.id ?? '', name.trim());
    reset();
    onClose();
  };

  return (
    <Modal
      open={open}
      title="Create New Collection"
      onCancel={onClose}
      destroyOnHidden
      footer={[
        <Button key="cancel" onClick={onClose}>
          Cancel
        </Button>,
        <Button key="create" type="primary" loading={busy} onClick={() => void submit()} data-testid="create-collection-submit">
          Create Collection
        </Button>,
      ]}
    >
      <Form layout="vertical">
        <Form.Item label="Name" htmlFor="create-collection-name">
          <Input id="create-collection-name" autoFocus value={name} onChange={(e) => setName(e.target.value)} onPressEnter={() => void submit()} />
        </Form.Item>
        <Form.Item label="Description (optional)" htmlFor="create-collection-description">
          <Input.TextArea id="create-collection-description" rows={3} value={description} onChange={(e) => setDescription(e.target.value)} />
        </Form.Item>
      </Form>
      <Typography.Text type="secondary">Tip: You can organize requests into collections to keep your workspace tidy</Typography.Text>
    </Modal>
  );
}
