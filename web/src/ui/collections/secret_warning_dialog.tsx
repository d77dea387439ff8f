import { Modal, Typography } from 'antd';
import { WarningOutlined } from '@ant-design/icons';

export interface SecretWarning {
  /** "collection" or "request". */
  subject: 'collection' | 'request';
  summary: string[];
}

interface Props {
  warning: SecretWarning | null;
  onCancel(): void;
  onExport(): void;
}

/** Asked before an export whose pre-check found values that look like credentials. */
export function SecretWarningDialog({ warning, onCancel, onExport }: Props) {
  return (
    <Modal
      open={warning != null}
      title={
        <span>
          <WarningOutlined style={{ color: '#faad14', marginRight: 8 }} />
          Potential secrets detected
        </span>
      }
      okText="Export Anyway"
      cancelText="Cancel"
      onOk={onExport}
      onCancel={onCancel}
    >
      {warning != null && (
        <>
          <Typography.Paragraph>{`This ${warning.subject} may contain sensitive data:`}</Typography.Paragraph>
          <ul>
            {warning.summary.map((line, index) => (
              <li key={index}>{line}</li>
            ))}
          </ul>
          <Typography.Paragraph type="secondary">
            Review the exported file before sharing. Other secrets may exist that weren't detected.
          </Typography.Paragraph>
        </>
      )}
    </Modal>
  );
}
