import { Button, Descriptions, Modal, Typography } from 'antd';
import type { NodeKind } from './tree_rows';

export interface InfoSubject {
  kind: NodeKind;
  id: string;
  name: string;
  description?: string | undefined;
  /** Root items of a collection. */
  itemCount?: number | undefined;
}

const TYPE_WORDS: Record<NodeKind, string> = { collection: 'Collection', folder: 'Folder', request: 'Request' };

export function InfoDialog({ subject, onClose }: { subject: InfoSubject | null; onClose(): void }) {
  const word = subject != null ? TYPE_WORDS[subject.kind] : '';
  return (
    <Modal
      open={subject != null}
      title={`${word} Info`}
      onCancel={onClose}
      footer={
        <Button type="primary" onClick={onClose}>
          Close
        </Button>
      }
    >
      {subject != null && (
        <>
          <Typography.Title level={5}>{subject.name}</Typography.Title>
          {subject.description != null && subject.description !== '' && (
            <Typography.Paragraph style={{ whiteSpace: 'pre-wrap' }}>{subject.description}</Typography.Paragraph>
          )}
          <Descriptions title="Details" size="small" column={1} colon={false}>
            <Descriptions.Item label="ID: ">{subject.id}</Descriptions.Item>
            <Descriptions.Item label="Type: ">{word}</Descriptions.Item>
            {subject.kind === 'collection' && <Descriptions.Item label="Items: ">{subject.itemCount ?? 0}</Descriptions.Item>}
          </Descriptions>
        </>
      )}
    </Modal>
  );
}
