import { Button, Space, Table, Tag, Tooltip, Typography, theme } from 'antd';
import { CopyOutlined, DeleteOutlined, EditOutlined, LockOutlined } from '@ant-design/icons';
import type { EnvironmentVariableRow } from '../../state/types';

const MASK = '\u2022'.repeat(8);

/** The row text a search looks through: a masked or placeholder value never matches. */
function matches(row: EnvironmentVariableRow, needle: string): boolean {
  if (row.name.toLowerCase().includes(needle)) return true;
  return row.display === 'value' && (row.value ?? '').toLowerCase().includes(needle);
}

export function filterRows(rows: EnvironmentVariableRow[], search: string): EnvironmentVariableRow[] {
  const needle = search.trim().toLowerCase();
  return needle === '' ? rows : rows.filter((r) => matches(r, needle));
}

function ValueCell({ row }: { row: EnvironmentVariableRow }) {
  const { token } = theme.useToken();
  if (row.display === 'placeholder') {
    return (
      <Tooltip title={row.tooltip}>
        <Tag color="warning">(not set)</Tag>
      </Tooltip>
    );
  }
  if (row.display === 'masked') return <Typography.Text style={{ whiteSpace: 'nowrap' }}>{MASK}</Typography.Text>;
  const value = row.value ?? '';
  return (
    <Tooltip title={value}>
      <Typography.Text ellipsis style={{ maxWidth: '100%', color: row.link ? token.colorLink : undefined }}>
        {value}
      </Typography.Text>
    </Tooltip>
  );
}

interface Props {
  rows: EnvironmentVariableRow[];
  onEdit(row: EnvironmentVariableRow): void;
  onDelete(row: EnvironmentVariableRow): void;
  onCopy(row: EnvironmentVariableRow): void;
}

export function VariablesTable({ rows, onEdit, onDelete, onCopy }: Props) {
  return (
    <Table<EnvironmentVariableRow>
      size="small"
      rowKey="name"
      pagination={false}
      dataSource={rows}
      data-testid="variables-table"
      tableLayout="fixed"
      columns={[
        {
          title: 'Name',
          key: 'name',
          // Narrow enough that the value column keeps room for the whole mask in a 300 px sidebar.
          width: '36%',
          ellipsis: true,
          render: (_, row) => (
            // A flex row that may shrink: a long name ends in an ellipsis instead of being cut.
            <span style={{ display: 'flex', alignItems: 'center', gap: 4, minWidth: 0 }}>
              {row.secret && (
                <Tooltip title="Secret variable">
                  <LockOutlined aria-label="Secret variable" />
                </Tooltip>
              )}
              <Typography.Text strong ellipsis={{ tooltip: row.name }} style={{ minWidth: 0 }}>
                {row.name}
              </Typography.Text>
            </span>
          ),
        },
        { title: 'Value', key: 'value', ellipsis: true, render: (_, row) => <ValueCell row={row} /> },
        {
          title: 'Actions',
          key: 'actions',
          width: 92,
          render: (_, row) => (
            <Space size={0}>
              <Tooltip title="Edit Variable">
                <Button size="small" type="text" aria-label={`Edit Variable ${row.name}`} icon={<EditOutlined />} onClick={() => onEdit(row)} />
              </Tooltip>
              <Tooltip title="Delete Variable">
                <Button size="small" type="text" danger aria-label={`Delete Variable ${row.name}`} icon={<DeleteOutlined />} onClick={() => onDelete(row)} />
              </Tooltip>
              <Tooltip title={`Copy as {{${row.name}}}`}>
                <Button size="small" type="text" aria-label={`Copy as {{${row.name}}}`} icon={<CopyOutlined />} onClick={() => onCopy(row)} />
              </Tooltip>
            </Space>
          ),
        },
      ]}
    />
  );
}
