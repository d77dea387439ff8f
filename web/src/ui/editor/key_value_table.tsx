import { useCallback, useState, type ReactNode } from 'react';
import { App, AutoComplete, Button, Checkbox, Input, Table, Tag, Tooltip } from 'antd';
import { DeleteOutlined, EyeInvisibleOutlined, EyeOutlined } from '@ant-design/icons';
import { errorText } from '../../bridge/host_ipc';
import { useDispatch, useDraft } from '../../state/hooks';
import type { KeyValueRow, StoreAction } from '../../state/types';
import { maskApiKey } from '../common/format';

/** The intents that change and remove a row of one list; `rowKey` carries the row in an update. */
export type RowActions =
  | { update: 'request/updateHeader'; remove: 'request/removeHeader'; rowKey: 'header' }
  | {
      update: 'request/updateQueryParam' | 'request/updatePathParam' | 'request/updateUrlEncoded';
      remove: 'request/removeQueryParam' | 'request/removePathParam' | 'request/removeUrlEncoded';
      rowKey: 'param';
    };

function updateIntent(actions: RowActions, index: number, row: KeyValueRow): StoreAction {
  return actions.rowKey === 'header'
    ? { type: actions.update, payload: { index, header: row } }
    : { type: actions.update, payload: { index, param: row } };
}

interface Props {
  rows: KeyValueRow[];
  actions: RowActions;
  keyPlaceholder?: string;
  valuePlaceholder?: string;
  keySuggestions?: string[];
  valueSuggestions?: (key: string) => string[];
  /** Per row, whether the host counts its value as a credential, masked until revealed. */
  sensitive?: boolean[];
  /**
   * Path parameters: the names come from the URL, so they are shown, not edited, and not
   * deleted; a switched-on row without a value is flagged, since the request cannot be sent.
   */
  fixedKeys?: boolean;
  deleteTooltip?: string;
  testId?: string;
  empty?: ReactNode;
}

export function KeyValueTable(props: Props) {
  const { rows, actions, fixedKeys } = props;
  const dispatch = useDispatch();
  const { message } = App.useApp();
  const [revealed, setRevealed] = useState<Set<number>>(new Set());

  const update = useCallback(
    (index: number, row: KeyValueRow) =>
      dispatch(updateIntent(actions, index, row)).catch(
        (error: unknown) => {
          void message.error(errorText(error));
          throw error;
        },
      ),
    [actions, dispatch, message],
  );

  const columns = [
    {
      title: 'Enabled',
      key: 'enabled',
      width: 70,
      render: (_: unknown, row: KeyValueRow, index: number) => (
        <Checkbox
          aria-label={`Enable row ${index + 1}`}
          checked={row.enabled !== false}
          onChange={(e) => void update(index, { ...row, enabled: e.target.checked }).catch(() => undefined)}
        />
      ),
    },
    {
      title: fixedKeys ? 'Parameter' : 'Key',
      key: 'key',
      render: (_: unknown, row: KeyValueRow, index: number) =>
        fixedKeys ? (
          <Tag className="mono-tag">{row.key}</Tag>
        ) : (
          <DraftCell
            value={row.key}
            label={`Key ${index + 1}`}
            placeholder={props.keyPlaceholder ?? 'Key'}
            suggestions={props.keySuggestions}
            commit={(key) => update(index, { ...row, key })}
          />
        ),
    },
    {
      title: 'Value',
      key: 'value',
      render: (_: unknown, row: KeyValueRow, index: number) => {
        const value = row.value ?? '';
        const sensitive = props.sensitive?.[index] === true;
        if (sensitive && value !== '' && !revealed.has(index)) {
          return (
            <Input
              readOnly
              aria-label={`Value ${index + 1}`}
              value={maskApiKey(value)}
              suffix={
                <Tooltip title="Show value">
                  <Button
                    type="text"
                    size="small"
                    aria-label="Show value"
                    icon={<EyeOutlined />}
                    onClick={() => setRevealed((set) => new Set(set).add(index))}
                  />
                </Tooltip>
              }
            />
          );
        }
        return (
          <DraftCell
            value={value}
            label={`Value ${index + 1}`}
            placeholder={fixedKeys ? `Enter value for {${row.key}}` : (props.valuePlaceholder ?? 'Value')}
            status={fixedKeys && row.enabled !== false && value === '' ? 'warning' : ''}
            password={sensitive && value === ''}
            suggestions={props.valueSuggestions?.(row.key)}
            commit={(next) => update(index, { ...row, value: next })}
            suffix={
              sensitive && revealed.has(index) ? (
                <Button
                  type="text"
                  size="small"
                  aria-label="Hide value"
                  icon={<EyeInvisibleOutlined />}
                  onClick={() =>
                    setRevealed((set) => {
                      const next = new Set(set);
                      next.delete(index);
                      return next;
                    })
                  }
                />
              ) : undefined
            }
          />
        );
      },
    },
  ];
  if (!fixedKeys) {
    columns.push({
      title: 'Actions',
      key: 'actions',
      width: 70,
      render: (_: unknown, _row: KeyValueRow, index: number) => (
        <Tooltip title={props.deleteTooltip ?? 'Delete'}>
          <Button
            type="text"
            danger
            aria-label={props.deleteTooltip ?? 'Delete'}
            icon={<DeleteOutlined />}
            onClick={() => {
              setRevealed(new Set());
              void dispatch({ type: actions.remove, payload: index }).catch(
                (error: unknown) => void message.error(errorText(error)),
              );
            }}
          />
        </Tooltip>
      ),
    });
  }

  return (
    <Table<KeyValueRow>
      size="small"
      pagination={false}
      data-testid={props.testId}
      rowKey={(_row, index) => String(index)}
      dataSource={rows}
      columns={columns}
      locale={{ emptyText: props.empty ?? 'No rows' }}
    />
  );
}

interface DraftCellProps {
  value: string;
  label: string;
  placeholder: string;
  commit(next: string): Promise<void>;
  suggestions?: string[] | undefined;
  password?: boolean;
  suffix?: ReactNode;
  status?: '' | 'warning';
}

/** A text cell that keeps its own draft while the host catches up with the keystrokes. */
export function DraftCell({ value, label, placeholder, commit, suggestions, password, suffix, status }: DraftCellProps) {
  const [draft, setDraft] = useDraft(value, commit);
  if (suggestions != null && suggestions.length > 0) {
    const lower = draft.toLowerCase();
    return (
      <AutoComplete
        value={draft}
        onChange={(next: string) => setDraft(next)}
        options={suggestions.filter((s) => s.toLowerCase().includes(lower)).map((s) => ({ value: s }))}
        style={{ width: '100%' }}
      >
        <Input aria-label={label} placeholder={placeholder} spellCheck={false} />
      </AutoComplete>
    );
  }
  if (password) {
    return (
      <Input.Password aria-label={label} placeholder={placeholder} value={draft} onChange={(e) => setDraft(e.target.value)} />
    );
  }
  return (
    <Input
      aria-label={label}
      placeholder={placeholder}
      value={draft}
      status={status ?? ''}
      spellCheck={false}
      onChange={(e) => setDraft(e.target.value)}
      suffix={suffix ?? <span />}
    />
  );
}
