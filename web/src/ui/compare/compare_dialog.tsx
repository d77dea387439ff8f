import { lazy, Suspense, useEffect, useMemo, useState } from 'react';
import { Alert, App, Button, Flex, Modal, Radio, Space, Spin, Switch, Tabs, Tooltip, Typography } from 'antd';
import { FilterOutlined, FullscreenExitOutlined, FullscreenOutlined, SwapOutlined } from '@ant-design/icons';
import { compareResponses, type CompareOptions, type CompareReply } from '../../bridge/commands';
import { errorText } from '../../bridge/host_ipc';
import type { ResponseRecord } from '../../generated/wire';
import { useAppSelector, useDispatch } from '../../state/hooks';
import { useThemeMode } from '../layout/theme';
import { CompareSummary } from './compare_summary';
import { HeadersTable } from './headers_table';
import { CURRENT, ResponsePicker } from './response_picker';
import { SideBySide } from './side_by_side';
import './compare.css';

// The diff view carries the editor library's merge view: loaded when the Diff tab is first shown.
const DiffView = lazy(() => import('./diff_view').then((m) => ({ default: m.DiffView })));

/** Where the dialog was opened: a history entry (the baseline) or the displayed response. */
export type CompareStart = { from: 'history'; entryId: string } | { from: 'response'; current: ResponseRecord };

// The spinner paints before the host is asked.
const COMPARE_DELAY_MS = 10;

type Filters = Required<Omit<CompareOptions, 'customIgnorePaths'>>;

function FilterRow({ filters, onChange }: { filters: Filters; onChange(next: Filters): void }) {
  const toggle = (key: keyof Filters, label: string) => (
    <Space size={4}>
      <Switch size="small" aria-label={label} checked={filters[key]} onChange={(on) => onChange({ ...filters, [key]: on })} />
      <Typography.Text>{label}</Typography.Text>
    </Space>
  );
  return (
    <Space size={16} wrap>
      <Typography.Text strong>Ignore:</Typography.Text>
      {toggle('ignoreTimestamps', 'Timestamps')}
      {toggle('ignoreIds', 'IDs')}
      {toggle('ignoreArrayOrder', 'Array order')}
    </Space>
  );
}

function BodiesMissing({ cachingOn }: { cachingOn: boolean }) {
  const dispatch = useDispatch();
  const { message } = App.useApp();
  return (
    <Flex vertical gap={12}>
      {!cachingOn && (
        <Alert
          type="warning"
          showIcon
          message="Response Body Caching Disabled"
          description={
            <Flex vertical gap={8}>
              <span>Response body caching is disabled. Enable it to compare response content from history.</span>
              <Space>
                <Typography.Text>Enable Response Caching:</Typography.Text>
                <Switch
                  aria-label="Enable Response Caching"
                  checked={cachingOn}
                  onChange={(on) =>
                    void dispatch({ type: 'responseBodyCache/setEnabled', payload: on }).catch((error: unknown) => void message.error(errorText(error)))
                  }
                />
              </Space>
              <Typography.Text type="secondary">
                Note: Response bodies are cached in memory only and will be cleared when the app restarts.
              </Typography.Text>
            </Flex>
          }
        />
      )}
      <Typography.Text type="secondary">Both responses must have bodies to compare. Enable response caching to save response bodies.</Typography.Text>
    </Flex>
  );
}

/** "Compare Responses": a baseline from history against another entry or the displayed response. Mount it per opening. */
export function CompareDialog({ start, onClose }: { start: CompareStart; onClose(): void }) {
  const { message } = App.useApp();
  const dark = useThemeMode(useAppSelector((state) => state.ui.theme)) === 'dark';
  const allEntries = useAppSelector((state) => state.history.entries);
  const cacheOrder = useAppSelector((state) => state.responseBodyCache.cacheOrder);
  const cachingOn = useAppSelector((state) => state.responseBodyCache.enabled);
  const entries = useMemo(
    () => allEntries.filter((entry) => entry.response != null).sort((a, b) => b.timestamp - a.timestamp),
    [allEntries],
  );
  const cached = useMemo(() => new Set(cacheOrder), [cacheOrder]);
  const current = start.from === 'response' ? start.current : null;

  const [baseline, setBaseline] = useState<string | null>(() =>
    start.from === 'history' ? start.entryId : (entries[0]?.id ?? null),
  );
  const [compareTo, setCompareTo] = useState<string | null>(() => (start.from === 'response' ? CURRENT : null));
  const [filters, setFilters] = useState<Filters>({ ignoreTimestamps: false, ignoreIds: false, ignoreArrayOrder: false });
  const [filtersShown, setFiltersShown] = useState(false);
  const [tab, setTab] = useState('summary');
  const [changesOnly, setChangesOnly] = useState(true);
  const [layout, setLayout] = useState<'split' | 'unified'>('split');
  const [expanded, setExpanded] = useState(false);
  const [reply, setReply] = useState<CompareReply | null>(null);
  const [comparing, setComparing] = useState(false);

  const chosen = baseline != null && compareTo != null;
  useEffect(() => {
    if (baseline == null || compareTo == null) {
      setReply(null);
      return;
    }
    let live = true;
    setComparing(true);
    const timer = setTimeout(() => {
      compareResponses({
        baselineId: baseline,
        compareToId: compareTo,
        ...(compareTo === CURRENT && current != null ? { current } : {}),
        options: filters,
      })
        .then((next) => {
          if (live) setReply(next);
        })
        .catch((error: unknown) => {
          if (live) {
            setReply(null);
            void message.error(errorText(error));
          }
        })
        .finally(() => {
          if (live) setComparing(false);
        });
    }, COMPARE_DELAY_MS);
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [baseline, compareTo, filters, current, cacheOrder, allEntries, message]);

  const swap = () => {
    setBaseline(compareTo === CURRENT ? null : compareTo);
    setCompareTo(baseline);
  };

  const bodiesPresent = reply != null && reply.baseline.body !== '' && reply.compareTo.body !== '';
  const needsBodies = (content: JSX.Element) => (reply != null && !bodiesPresent ? <BodiesMissing cachingOn={cachingOn} /> : content);
  const filterToggle = (
    <Tooltip title="Filter out noise (timestamps, IDs, etc.)">
      <Button size="small" icon={<FilterOutlined />} type={filtersShown ? 'primary' : 'default'} onClick={() => setFiltersShown((on) => !on)}>
        Filters
      </Button>
    </Tooltip>
  );
  const notChosen = <Typography.Text type="secondary">Select two responses to compare</Typography.Text>;

  return (
    <Modal
      open
      onCancel={onClose}
      footer={null}
      width={expanded ? 1400 : 1000}
      className={expanded ? 'compare-expanded' : ''}
      title={
        <Flex justify="space-between" align="center" style={{ paddingRight: 32 }}>
          <span>Compare Responses</span>
          <Button
            size="small"
            type="text"
            icon={expanded ? <FullscreenExitOutlined /> : <FullscreenOutlined />}
            onClick={() => setExpanded((on) => !on)}
          >
            {expanded ? 'Collapse' : 'Expand'}
          </Button>
        </Flex>
      }
    >
      <div className="compare-body" style={{ height: expanded ? 800 - 110 : 600 - 110 }}>
        <Flex gap={12} align="end">
          <ResponsePicker
            label="Baseline:"
            placeholder="Select a response from history"
            entries={entries}
            cached={cached}
            value={baseline}
            withCurrent={false}
            onChange={setBaseline}
          />
          <Tooltip title="Swap baseline and compare-to">
            <Button aria-label="Swap baseline and compare-to" icon={<SwapOutlined />} disabled={baseline == null && compareTo == null} onClick={swap} />
          </Tooltip>
          <ResponsePicker
            label="Compare To:"
            placeholder="Select a response"
            entries={entries}
            cached={cached}
            value={compareTo}
            withCurrent={current != null}
            onChange={setCompareTo}
          />
        </Flex>
        {comparing && (
          <Space>
            <Spin size="small" />
            <Typography.Text type="secondary">Comparing responses...</Typography.Text>
          </Space>
        )}
        <Tabs
          activeKey={tab}
          onChange={setTab}
          items={[
            {
              key: 'summary',
              label: 'Summary',
              children: (
                <Flex vertical gap={12} className="compare-tab">
                  {filterToggle}
                  {filtersShown && <FilterRow filters={filters} onChange={setFilters} />}
                  <CompareSummary reply={chosen ? reply : null} computing={comparing} />
                </Flex>
              ),
            },
            {
              key: 'diff',
              label: 'Diff',
              children: (
                <Flex vertical gap={12} className="compare-tab">
                  <Space size={16} wrap>
                    {filterToggle}
                    <Space size={4}>
                      <Switch size="small" aria-label="Changes only" checked={changesOnly} onChange={setChangesOnly} />
                      <Typography.Text>Changes only</Typography.Text>
                    </Space>
                    <Radio.Group
                      size="small"
                      optionType="button"
                      value={layout}
                      onChange={(event) => setLayout(event.target.value as 'split' | 'unified')}
                      options={[
                        { value: 'split', label: 'Split' },
                        { value: 'unified', label: 'Unified' },
                      ]}
                    />
                  </Space>
                  {filtersShown && <FilterRow filters={filters} onChange={setFilters} />}
                  {!chosen || reply == null
                    ? notChosen
                    : needsBodies(
                        <>
                          <Flex>
                            <Typography.Text strong style={{ flex: 1 }}>
                              Baseline
                            </Typography.Text>
                            <Typography.Text strong style={{ flex: 1 }}>
                              Compare To
                            </Typography.Text>
                          </Flex>
                          <Suspense fallback={<Spin />}>
                            <DiffView
                              baseline={reply.baseline.normalizedBody ?? reply.baseline.body}
                              compareTo={reply.compareTo.normalizedBody ?? reply.compareTo.body}
                              changesOnly={changesOnly}
                              layout={layout}
                              dark={dark}
                            />
                          </Suspense>
                        </>,
                      )}
                </Flex>
              ),
            },
            {
              key: 'side-by-side',
              label: 'Side-by-Side',
              children:
                !chosen || reply == null ? notChosen : needsBodies(<SideBySide baseline={reply.baseline.body} compareTo={reply.compareTo.body} />),
            },
            {
              key: 'headers',
              label: 'Headers',
              children: <HeadersTable rows={chosen && reply != null ? reply.headerRows : null} />,
            },
          ]}
        />
      </div>
    </Modal>
  );
}
