import { useMemo, useState } from 'react';
import {
  Alert,
  App,
  Badge,
  Button,
  Checkbox,
  DatePicker,
  Dropdown,
  Empty,
  Flex,
  Input,
  Modal,
  Select,
  Space,
  Tabs,
  Tag,
  Tooltip,
  Typography,
} from 'antd';
import {
  CheckSquareOutlined,
  DeleteOutlined,
  FileTextOutlined,
  FilterOutlined,
  MoreOutlined,
  PlayCircleOutlined,
  SortAscendingOutlined,
  SortDescendingOutlined,
  StarFilled,
  StarOutlined,
  ImportOutlined,
} from '@ant-design/icons';
import { historyToRequest } from '../../bridge/commands';
import { errorText } from '../../bridge/host_ipc';
import { useAppSelector, useDispatch } from '../../state/hooks';
import type { HistoryEntry } from '../../state/types';
import { durationColor, formatHistorySize, relativeTime, statusColor } from '../common/format';
import { methodColor } from '../editor/method_color';
import { useIntentBarrier } from '../editor/url_bar';
import { useSendState } from '../editor/send_context';
import { NO_FILTERS, hostOf, pathAndQuery, type HistoryFilters, type StatusFilter } from './history_filter';
import { useVisibleHistory } from './use_visible_history';
import { HistoryDetails } from './history_details';
import { CompareDialog } from '../compare/lazy_compare_dialog';

const METHODS = ['GET', 'POST', 'PUT', 'DELETE', 'PATCH', 'HEAD', 'OPTIONS'];

/** Use and Replay, shared by the rows and the details dialog. */
export function useHistoryActions() {
  const dispatch = useDispatch();
  const { message } = App.useApp();
  const { send } = useSendState();
  const barrier = useIntentBarrier();

  const use = async (entry: HistoryEntry): Promise<boolean> => {
    try {
      const request = await historyToRequest(entry.id);
      await dispatch({ type: 'request/loadRequest', payload: request });
      return true;
    } catch (error) {
      void message.error(`Could not load the request: ${errorText(error)}`);
      return false;
    }
  };
  const replay = async (entry: HistoryEntry) => {
    if (!(await use(entry))) return;
    await barrier();
    await send(false);
  };
  const remove = (ids: string[]) =>
    Promise.all([
      dispatch({ type: 'history/bulkDeleteEntries', payload: ids }),
      dispatch({ type: 'responseBodyCache/removeBodies', payload: ids }),
    ]).catch((error: unknown) => void message.error(errorText(error)));
  return { use, replay, remove };
}

export function HistoryPanel({ search }: { search: string }) {
  const entries = useAppSelector((s) => s.history.entries);
  const dispatch = useDispatch();
  const { message } = App.useApp();
  const actions = useHistoryActions();
  const [filters, setFilters] = useState<HistoryFilters>(NO_FILTERS);
  const [showFilters, setShowFilters] = useState(false);
  const [selecting, setSelecting] = useState(false);
  const [selected, setSelected] = useState<Set<string>>(new Set());
  const [details, setDetails] = useState<HistoryEntry | null>(null);
  const [notesFor, setNotesFor] = useState<HistoryEntry | null>(null);
  const [comparing, setComparing] = useState<string | null>(null);
  const [now] = useState(() => Date.now());

  const fail = (error: unknown) => void message.error(errorText(error));
  const query = useMemo(() => ({ ...filters, search }), [filters, search]);
  const answered = useVisibleHistory(entries, query, fail);
  const shown = answered ?? [];
  const favoriteCount = entries.filter((e) => e.isFavorite === true).length;
  const allTags = useMemo(() => [...new Set(entries.flatMap((e) => e.tags ?? []))].sort(), [entries]);
  const patch = (p: Partial<HistoryFilters>) => setFilters((f) => ({ ...f, ...p }));

  const leaveSelect = () => {
    setSelecting(false);
    setSelected(new Set());
  };
  const toggleSelected = (id: string) =>
    setSelected((set) => {
      const next = new Set(set);
      if (next.has(id)) next.delete(id);
      else next.add(id);
      return next;
    });

  const clearAll = () =>
    Modal.confirm({
      title: 'Clear Request History',
      content: 'Are you sure you want to clear all request history? This action cannot be undone.',
      okText: 'Clear',
      okButtonProps: { danger: true },
      cancelText: 'Cancel',
      onOk: () =>
        Promise.all([dispatch({ type: 'history/clearHistory' }), dispatch({ type: 'responseBodyCache/clearCache' })]).catch(fail),
    });

  const deleteSelected = () => {
    const ids = [...selected];
    Modal.confirm({
      title: `Delete ${ids.length} Selected Entries`,
      content: 'Are you sure you want to delete the selected entries? This action cannot be undone.',
      okText: 'Delete',
      okButtonProps: { danger: true },
      cancelText: 'Cancel',
      onOk: async () => {
        await actions.remove(ids);
        leaveSelect();
      },
    });
  };

  const tools = (
    <Space size={2}>
      <Tooltip title="Select multiple">
        <Button
          size="small"
          type={selecting ? 'primary' : 'text'}
          aria-label="Select multiple"
          icon={<CheckSquareOutlined />}
          onClick={() => (selecting ? leaveSelect() : setSelecting(true))}
        />
      </Tooltip>
      <Tooltip title="Filters">
        <Button size="small" type={showFilters ? 'primary' : 'text'} aria-label="Filters" icon={<FilterOutlined />} onClick={() => setShowFilters((v) => !v)} />
      </Tooltip>
      <Tooltip title={filters.newestFirst ? 'Newest first' : 'Oldest first'}>
        <Button
          size="small"
          type="text"
          aria-label="Sort order"
          icon={filters.newestFirst ? <SortDescendingOutlined /> : <SortAscendingOutlined />}
          onClick={() => patch({ newestFirst: !filters.newestFirst })}
        />
      </Tooltip>
      <Button size="small" danger onClick={clearAll} disabled={entries.length === 0}>
        Clear
      </Button>
    </Space>
  );

  return (
    <div className="history-panel" data-testid="history-panel">
      <Tabs
        size="small"
        activeKey={filters.favoritesOnly ? 'favorites' : 'all'}
        onChange={(key) => patch({ favoritesOnly: key === 'favorites' })}
        tabBarExtraContent={tools}
        items={[
          { key: 'all', label: 'All' },
          {
            key: 'favorites',
            label: (
              <span>
                Favorites <Badge count={favoriteCount} size="small" showZero={false} />
              </span>
            ),
          },
        ]}
      />
      {showFilters && (
        <Flex vertical gap={6} className="history-filters">
          <Select
            allowClear
            placeholder="HTTP Method"
            aria-label="HTTP Method"
            value={filters.method}
            onChange={(method: string | undefined) => patch({ method: method ?? null })}
            options={METHODS.map((m) => ({ value: m, label: m }))}
          />
          <Select
            allowClear
            placeholder="Status"
            aria-label="Status"
            value={filters.status}
            onChange={(status: StatusFilter | undefined) => patch({ status: status ?? null })}
            options={[
              { value: 'errors', label: 'Errors Only' },
              { value: '2xx', label: '2xx (Success)' },
              { value: '3xx', label: '3xx (Redirect)' },
              { value: '4xx', label: '4xx (Client Error)' },
              { value: '5xx', label: '5xx (Server Error)' },
            ]}
          />
          <DatePicker.RangePicker
            showTime
            onChange={(range) => patch({ from: range?.[0]?.valueOf() ?? null, to: range?.[1]?.valueOf() ?? null })}
          />
          {allTags.length > 0 && (
            <Select
              mode="multiple"
              allowClear
              placeholder="Filter by tags"
              value={filters.tags}
              onChange={(tags: string[]) => patch({ tags })}
              options={allTags.map((t) => ({ value: t, label: t }))}
            />
          )}
        </Flex>
      )}
      {selecting && (
        <Alert
          type="info"
          className="history-select-bar"
          message={`${selected.size} items selected`}
          action={
            <Space>
              <Button size="small" danger disabled={selected.size === 0} onClick={deleteSelected}>
                Delete Selected
              </Button>
              <Button size="small" onClick={leaveSelect}>
                Cancel
              </Button>
            </Space>
          }
        />
      )}
      {entries.length === 0 ? (
        <Empty
          description={
            <>
              <Typography.Text strong>No Request History</Typography.Text>
              <br />
              <Typography.Text type="secondary">Make API requests to see your history here</Typography.Text>
            </>
          }
        />
      ) : answered == null ? null : shown.length === 0 ? (
        <Empty description="No matching requests found" />
      ) : (
        <div className="history-rows" role="list">
          {shown.map((entry) => (
            <HistoryRow
              key={entry.id}
              entry={entry}
              now={now}
              selecting={selecting}
              selected={selected.has(entry.id)}
              onOpen={() => (selecting ? toggleSelected(entry.id) : setDetails(entry))}
              onToggleFavorite={() => void dispatch({ type: 'history/toggleFavorite', payload: entry.id }).catch(fail)}
              onUse={() => void actions.use(entry)}
              onReplay={() => void actions.replay(entry)}
              onNotes={() => setNotesFor(entry)}
              onDelete={() => void actions.remove([entry.id])}
              onCompare={() => setComparing(entry.id)}
            />
          ))}
        </div>
      )}
      <HistoryDetails entry={details} onClose={() => setDetails(null)} />
      {/* Mounted per opening, so the text box starts from the notes stored at that moment. */}
      {notesFor != null && <NotesDialog key={notesFor.id} entry={notesFor} onClose={() => setNotesFor(null)} />}
      {comparing != null && (
        <CompareDialog key={comparing} start={{ from: 'history', entryId: comparing }} onClose={() => setComparing(null)} />
      )}
    </div>
  );
}

interface RowProps {
  entry: HistoryEntry;
  now: number;
  selecting: boolean;
  selected: boolean;
  onOpen(): void;
  onToggleFavorite(): void;
  onUse(): void;
  onReplay(): void;
  onNotes(): void;
  onDelete(): void;
  onCompare(): void;
}

function HistoryRow({ entry, now, selecting, selected, ...on }: RowProps) {
  const stop = (fn: () => void) => (event: { stopPropagation(): void }) => {
    event.stopPropagation();
    fn();
  };
  return (
    <div
      className={`history-row ${selected ? 'history-row-selected' : ''}`}
      role="listitem"
      tabIndex={0}
      data-testid="history-row"
      onClick={on.onOpen}
      onKeyDown={(e) => {
        if (e.target === e.currentTarget && (e.key === 'Enter' || e.key === ' ')) {
          e.preventDefault();
          on.onOpen();
        }
      }}
    >
      <Flex align="center" gap={6}>
        {selecting && <Checkbox checked={selected} onClick={stop(on.onOpen)} aria-label="Select entry" />}
        <Button
          type="text"
          size="small"
          aria-label={entry.isFavorite ? 'Remove from favorites' : 'Add to favorites'}
          icon={entry.isFavorite ? <StarFilled style={{ color: '#fadb14' }} /> : <StarOutlined />}
          onClick={stop(on.onToggleFavorite)}
        />
        <span className="history-method" style={{ color: methodColor(entry.request.method) }}>
          {entry.request.method}
        </span>
        <Typography.Text ellipsis className="history-path mono-text">
          {pathAndQuery(entry.request.url)}
        </Typography.Text>
        {entry.status == null ? <Tag color="red">Failed</Tag> : <Tag color={statusColor(entry.status)}>{entry.status}</Tag>}
        {!selecting && (
          <Space size={0} className="history-actions">
            <Tooltip title="Replay Request">
              <Button type="text" size="small" aria-label="Replay Request" icon={<PlayCircleOutlined />} onClick={stop(on.onReplay)} />
            </Tooltip>
            <Tooltip title="Use Request">
              <Button type="text" size="small" aria-label="Use Request" icon={<ImportOutlined />} onClick={stop(on.onUse)} />
            </Tooltip>
            <Dropdown
              trigger={['click']}
              menu={{
                onClick: ({ key, domEvent }) => {
                  domEvent.stopPropagation();
                  if (key === 'details') on.onOpen();
                  if (key === 'notes') on.onNotes();
                  if (key === 'compare') on.onCompare();
                  if (key === 'delete') on.onDelete();
                },
                items: [
                  { key: 'details', label: 'View Details' },
                  { key: 'notes', label: 'Add Notes' },
                  { key: 'compare', label: 'Compare Response' },
                  { key: 'delete', label: 'Delete', danger: true, icon: <DeleteOutlined /> },
                ],
              }}
            >
              <Button type="text" size="small" aria-label="More" icon={<MoreOutlined />} onClick={(e) => e.stopPropagation()} />
            </Dropdown>
          </Space>
        )}
      </Flex>
      <Flex align="center" gap={6} className="history-meta">
        <Typography.Text style={{ color: `var(--time-${durationColor(entry.duration)})` }}>{entry.duration}ms</Typography.Text>
        <Typography.Text type="secondary">{formatHistorySize(entry.bodySize)}</Typography.Text>
        <Tooltip title={entry.request.url}>
          <Typography.Text type="secondary" ellipsis className="history-host">
            {hostOf(entry.request.url)}
          </Typography.Text>
        </Tooltip>
        <Typography.Text type="secondary">·</Typography.Text>
        <Tooltip title={new Date(entry.timestamp).toLocaleString()}>
          <Typography.Text type="secondary">{relativeTime(entry.timestamp, Math.max(now, entry.timestamp))}</Typography.Text>
        </Tooltip>
        {entry.environment && (
          <>
            <Typography.Text type="secondary">·</Typography.Text>
            <Typography.Text type="secondary" ellipsis className="history-env">
              {entry.environment.name}
            </Typography.Text>
          </>
        )}
        {entry.notes && (
          <Tooltip title={entry.notes}>
            <FileTextOutlined aria-label="Notes" />
          </Tooltip>
        )}
      </Flex>
    </div>
  );
}

function NotesDialog({ entry, onClose }: { entry: HistoryEntry; onClose(): void }) {
  const dispatch = useDispatch();
  const { message } = App.useApp();
  // Filled at once rather than when the opening animation ends: text typed or pasted during
  // the animation would otherwise be replaced by the old notes and lost on Save.
  const [notes, setNotes] = useState(entry.notes ?? '');
  return (
    <Modal
      open
      title="Add Notes"
      okText="Save"
      cancelText="Cancel"
      onCancel={onClose}
      onOk={() => {
        dispatch({ type: 'history/updateEntryNotes', payload: { id: entry.id, notes } })
          .then(onClose)
          .catch((error: unknown) => void message.error(errorText(error)));
      }}
    >
      <Input.TextArea aria-label="Notes" rows={6} placeholder="Add notes about this request..." value={notes} onChange={(e) => setNotes(e.target.value)} />
    </Modal>
  );
}
