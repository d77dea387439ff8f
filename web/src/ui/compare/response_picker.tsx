import { Select, Space, Tag, Tooltip, Typography } from 'antd';
import type { HistoryEntry } from '../../generated/wire';
import { statusColor } from '../common/format';

export const CURRENT = 'current';

const URL_LENGTH = 48;

function shortUrl(url: string): string {
  const bare = url.replace(/^[a-z]+:\/\//i, '');
  return bare.length > URL_LENGTH ? `${bare.slice(0, URL_LENGTH - 3)}...` : bare;
}

const shortDate = (timestamp: number) =>
  new Date(timestamp).toLocaleString(undefined, { month: 'short', day: 'numeric', hour: '2-digit', minute: '2-digit' });

export interface PickerProps {
  label: string;
  placeholder: string;
  /** Entries that have a response, newest first. */
  entries: HistoryEntry[];
  cached: ReadonlySet<string>;
  value: string | null;
  /** Offers "Current Response" first. */
  withCurrent: boolean;
  onChange(value: string | null): void;
}

/** A searchable list of history entries with a response; those whose body is gone are shown but cannot be picked. */
export function ResponsePicker({ label, placeholder, entries, cached, value, withCurrent, onChange }: PickerProps) {
  const options = entries.map((entry) => {
    const expired = !cached.has(entry.id);
    return {
      value: entry.id,
      disabled: expired,
      search: `${entry.status ?? ''} ${entry.request.url} ${entry.environment?.name ?? ''}`.toLowerCase(),
      // What a screen reader says for the option; the list shows the richer label.
      'aria-label': `${entry.status ?? ''} ${entry.request.url} ${shortDate(entry.timestamp)}${expired ? ' (Expired)' : ''}`,
      label: (
        <Space size={6}>
          <Tag color={statusColor(entry.status)}>{entry.status}</Tag>
          <Tooltip title={entry.request.url}>
            <span>{shortUrl(entry.request.url)}</span>
          </Tooltip>
          {entry.environment != null && <Typography.Text type="secondary">{entry.environment.name}</Typography.Text>}
          <Typography.Text type="secondary">{shortDate(entry.timestamp)}</Typography.Text>
          {expired && (
            <Tooltip title="Response body was not cached. Enable response caching to compare.">
              <Tag>Expired</Tag>
            </Tooltip>
          )}
        </Space>
      ),
    };
  });
  if (withCurrent) {
    options.unshift({ value: CURRENT, disabled: false, search: 'current response', 'aria-label': 'Current Response', label: <span>Current Response</span> });
  }
  return (
    <Space direction="vertical" size={4} style={{ flex: 1, minWidth: 0 }}>
      <Typography.Text strong>{label}</Typography.Text>
      <Select
        aria-label={label.replace(/:$/, '')}
        showSearch
        allowClear
        placeholder={placeholder}
        value={value ?? undefined}
        options={options}
        filterOption={(input, option) => (option?.search ?? '').includes(input.toLowerCase())}
        onChange={(next: string | undefined) => onChange(next ?? null)}
        style={{ width: '100%' }}
      />
    </Space>
  );
}
