import { Table, Tag, Typography } from 'antd';
import type { CompareHeaderRow } from '../../bridge/commands';

const STATUS_TAGS: Record<CompareHeaderRow['status'], { text: string; color: string } | null> = {
  changed: { text: 'Changed', color: 'orange' },
  removed: { text: 'Removed', color: 'red' },
  added: { text: 'Added', color: 'green' },
  unchanged: null,
};

const valueOf = (value: string | undefined) =>
  value ?? <Typography.Text type="secondary">Not present</Typography.Text>;

/** One row per header name of either response, with both values and how they differ. */
export function HeadersTable({ rows }: { rows: CompareHeaderRow[] | null }) {
  if (rows == null) return <Typography.Text type="secondary">Both responses must be selected to compare headers</Typography.Text>;
  return (
    <Table<CompareHeaderRow>
      size="small"
      rowKey="name"
      pagination={false}
      dataSource={rows}
      rowClassName={(row) => (row.status === 'unchanged' ? '' : 'compare-header-changed')}
      columns={[
        { title: 'Header', dataIndex: 'name', key: 'name', width: 220 },
        { title: 'Baseline', key: 'baseline', render: (_, row) => valueOf(row.baseline) },
        { title: 'Compare To', key: 'compareTo', render: (_, row) => valueOf(row.compareTo) },
        {
          title: 'Status',
          key: 'status',
          width: 110,
          render: (_, row) => {
            const tag = STATUS_TAGS[row.status];
            return tag == null ? null : <Tag color={tag.color}>{tag.text}</Tag>;
          },
        },
      ]}
    />
  );
}
