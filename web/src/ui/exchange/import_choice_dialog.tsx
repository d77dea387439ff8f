import { useEffect, useMemo, useState } from 'react';
import { Alert, Button, Card, Checkbox, Divider, Modal, Select, Typography } from 'antd';
import { CheckOutlined, CopyOutlined, SyncOutlined } from '@ant-design/icons';
import type { CollectionImportReading } from '../../bridge/commands';

interface Props {
  reading: CollectionImportReading | null;
  collections: Array<{ id: string; name: string }>;
  onCopy(): void;
  onUpdate(existingId: string, updateName: boolean): void;
  onCancel(): void;
}

interface Option {
  value: string;
  label: string;
  name: string;
  matched: boolean;
}

/** The existing collections to update, matches first, then all by label. */
export function updateOptions(reading: CollectionImportReading, collections: Props['collections']): Option[] {
  const { preselectId, suggestedIds } = reading.match;
  const options = collections.map((c): Option => {
    const byId = c.id === preselectId;
    const byName = !byId && suggestedIds.includes(c.id);
    const label = byId ? `${c.name} (matched by ID)` : byName ? `${c.name} (name match)` : c.name;
    return { value: c.id, label, name: c.name, matched: byId || byName };
  });
  return options.sort((a, b) => Number(b.matched) - Number(a.matched) || a.label.localeCompare(b.label));
}

export function ImportChoiceDialog({ reading, collections, onCopy, onUpdate, onCancel }: Props) {
  const [chosen, setChosen] = useState<string | undefined>();
  const [updateName, setUpdateName] = useState(false);
  const options = useMemo(() => (reading == null ? [] : updateOptions(reading, collections)), [reading, collections]);

  useEffect(() => {
    setChosen(reading?.match.preselectId ?? reading?.match.suggestedIds[0]);
    setUpdateName(false);
  }, [reading]);

  if (reading == null) return null;
  const target = options.find((o) => o.value === chosen);
  const byId = reading.match.matchReason === 'id';

  return (
    <Modal
      open
      centered
      width={520}
      title="Import Collection"
      onCancel={onCancel}
      footer={[
        <Button key="cancel" onClick={onCancel}>
          Cancel
        </Button>,
        <Button key="update" type="primary" disabled={target == null} onClick={() => target != null && onUpdate(target.value, updateName)}>
          {`Update "${target?.name ?? 'collection'}"`}
        </Button>,
      ]}
    >
      <Alert
        type="info"
        showIcon
        message={`Importing "${reading.name}"`}
        description={byId ? 'This collection matches an existing one by ID.' : 'A collection with a similar name already exists.'}
      />
      <Card hoverable size="small" style={{ marginTop: 16 }} onClick={onCopy} role="button" tabIndex={0} aria-label="Add as new copy" onKeyDown={(e) => e.key === 'Enter' && onCopy()}>
        <Card.Meta avatar={<CopyOutlined />} title="Add as new copy" description="Creates a new collection (may be renamed to avoid duplicates)" />
      </Card>
      <Divider plain>or</Divider>
      <Card size="small">
        <Card.Meta
          avatar={<SyncOutlined />}
          title="Update existing collection"
          description="Replace the content of an existing collection (preserves favorites & history)"
        />
        <Typography.Paragraph style={{ marginTop: 12, marginBottom: 4 }}>Select collection to update:</Typography.Paragraph>
        <Select
          style={{ width: '100%' }}
          aria-label="Select collection to update"
          placeholder="Select a collection"
          value={chosen}
          onChange={setChosen}
          options={options.map((o) => ({
            value: o.value,
            label: (
              <span>
                {o.matched && <CheckOutlined style={{ marginRight: 6 }} />}
                {o.label}
              </span>
            ),
          }))}
        />
        {target != null && target.name !== reading.name && (
          <Checkbox style={{ marginTop: 8 }} checked={updateName} onChange={(e) => setUpdateName(e.target.checked)}>
            {`Also update name to "${reading.name}"`}
          </Checkbox>
        )}
      </Card>
    </Modal>
  );
}
