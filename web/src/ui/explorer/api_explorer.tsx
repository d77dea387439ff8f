import { memo, useCallback, useEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { useVirtualizer } from '@tanstack/react-virtual';
import { App, Badge, Button, Checkbox, Empty, Flex, Select, Tag, Tooltip, Typography } from 'antd';
import { ApiOutlined, CheckSquareOutlined, DeleteOutlined, ImportOutlined } from '@ant-design/icons';
import type { SpecIndex, SpecOperation } from '../../bridge/commands';
import type { SpecSummary } from '../../state/types';
import type { SearchText } from '../common/search_text';
import { useAppSelector, useDispatch } from '../../state/hooks';
import { AddOperationsDialog, type AddedOperations } from './add_operations_dialog';
import { explorerMethodColor, emptyListText, listKeyIntent, operationKey, ROW_HEIGHT, VIRTUAL_LIST_FROM } from './explorer_logic';
import { ImportSpecDialog } from './import_spec_dialog';
import { OperationDetail } from './operation_detail';
import { useOperationResults, useSpecIndex, type OperationFilters } from './use_spec_index';
import './explorer.css';

interface SpecHeaderProps {
  specs: readonly SpecSummary[];
  active: SpecSummary | null;
  multi: boolean;
  onMulti(on: boolean): void;
}

// Apart from the list, and drawn again only when the specs or multi-select change: a key typed
// in the search box brings new rows, never a new header.
const SpecHeader = memo(function SpecHeader({ specs, active, multi, onMulti }: SpecHeaderProps) {
  const dispatch = useDispatch();
  return (
    <>
      {specs.length > 1 && (
        <Select
          aria-label="Spec"
          placeholder="Select a spec"
          value={active?.id ?? null}
          onChange={(id: string) => void dispatch({ type: 'openapi/setActiveSpec', payload: id })}
          options={specs.map((s) => ({ value: s.id, label: `${s.displayName} v${s.version} (${s.operationCount})` }))}
        />
      )}
      {active != null && (
        <Flex align="center" gap={6} wrap>
          <Typography.Text strong ellipsis style={{ maxWidth: '100%' }} data-testid="spec-title">
            {active.displayName}
          </Typography.Text>
          <Typography.Text type="secondary">{`v${active.version}`}</Typography.Text>
          <Tooltip title={`${active.counts.ready} ready`}>
            <Badge count={active.counts.ready} color="green" showZero overflowCount={99999} />
          </Tooltip>
          {active.counts.warning > 0 && (
            <Tooltip title={`${active.counts.warning} with warnings`}>
              <Badge count={active.counts.warning} color="orange" overflowCount={99999} />
            </Tooltip>
          )}
          <span style={{ flex: 1 }} />
          <Tooltip title={multi ? 'Exit multi-select' : 'Select multiple'}>
            <Button
              size="small"
              type={multi ? 'primary' : 'text'}
              icon={<CheckSquareOutlined />}
              aria-label={multi ? 'Exit multi-select' : 'Select multiple'}
              onClick={() => onMulti(!multi)}
            />
          </Tooltip>
          <Tooltip title="Delete spec">
            <Button
              size="small"
              type="text"
              danger
              icon={<DeleteOutlined />}
              aria-label="Delete spec"
              onClick={() => void dispatch({ type: 'openapi/removeSpec', payload: active.id })}
            />
          </Tooltip>
        </Flex>
      )}
    </>
  );
});

const OperationFilterBar = memo(function OperationFilterBar({ index, filters }: { index: SpecIndex | null; filters: OperationFilters }) {
  const dispatch = useDispatch();
  // Made once per index: a new array on every render made the select take all its options again.
  const tagOptions = useMemo(() => index?.stats.tags.map((t) => ({ value: t, label: t })) ?? [], [index]);
  if (index == null) return null;
  return (
    <>
      {index.stats.methods.length > 0 && (
        <Flex gap={4} wrap data-testid="method-filters">
          {index.stats.methods.map((method) => {
            const on = filters.methods.includes(method);
            return (
              <Tag.CheckableTag
                key={method}
                checked={on}
                className={`method-tag${on ? '' : ' dimmed'}`}
                style={{ background: on ? explorerMethodColor(method) : undefined, color: on ? '#fff' : explorerMethodColor(method), borderColor: explorerMethodColor(method) }}
                onChange={() => void dispatch({ type: 'openapi/toggleMethodFilter', payload: method })}
              >
                {method}
              </Tag.CheckableTag>
            );
          })}
        </Flex>
      )}
      {index.stats.tags.length > 0 && (
        <Select
          aria-label="Tag"
          placeholder="Tag"
          allowClear
          size="small"
          value={filters.tag ?? undefined}
          onChange={(tag?: string) => void dispatch({ type: 'openapi/setTagFilter', payload: tag ?? null })}
          options={tagOptions}
        />
      )}
    </>
  );
});

const ImportAnotherButton = memo(function ImportAnotherButton({ onClick }: { onClick(): void }) {
  return (
    <Button block icon={<ImportOutlined />} onClick={onClick}>
      Import Another Spec
    </Button>
  );
});

/** The OpenAPI panel: the imported specs, their operations with search and filters, and adding them. */
export function ApiExplorer({ search }: { search: SearchText }) {
  const { message } = App.useApp();
  const dispatch = useDispatch();
  const openapi = useAppSelector((s) => s.openapi);
  const { specs, activeSpecId, selectedOperationId, filters } = openapi;
  const active = specs.find((s) => s.id === activeSpecId) ?? null;
  const { index, loading, error } = useSpecIndex(active?.id ?? null, active?.importedAt ?? null);
  const results = useOperationResults(active?.id ?? null, index, search, filters);

  const [importOpen, setImportOpen] = useState(false);
  const [multi, setMulti] = useState(false);
  const [picked, setPicked] = useState<ReadonlySet<string>>(new Set());
  const [adding, setAdding] = useState<SpecOperation[] | null>(null);

  const leaveMulti = useCallback(() => {
    setMulti(false);
    setPicked(new Set());
  }, []);
  const onMulti = useCallback((on: boolean) => (on ? setMulti(true) : leaveMulti()), [leaveMulti]);
  const openImport = useCallback(() => setImportOpen(true), []);
  const closeImport = useCallback(() => setImportOpen(false), []);

  // A different spec has other operations: a selection of the old one means nothing there.
  useEffect(() => {
    setMulti(false);
    setPicked(new Set());
  }, [activeSpecId]);

  const selected = useMemo(
    () => (selectedOperationId == null ? null : (index?.operations.find((op) => operationKey(op) === selectedOperationId) ?? null)),
    [index, selectedOperationId],
  );

  const afterAdd = (added: AddedOperations) => {
    const open = () => {
      void dispatch({ type: 'ui/setActiveSidebarPanel', payload: 'collections' });
      void dispatch({ type: 'ui/setSidebarCollapsed', payload: false });
      void dispatch({ type: 'collection/setActiveCollection', payload: added.collectionId });
      if (added.request != null) {
        void dispatch({ type: 'collection/setActiveItem', payload: added.request.id });
        void dispatch({
          type: 'request/loadRequestFromCollection',
          payload: {
            request: added.request.request,
            sourceInfo: { collectionId: added.collectionId, requestId: added.request.id, requestName: added.request.name },
          },
        });
      }
    };
    const text = added.single ? 'Request added to collection' : `${added.count} ${added.count === 1 ? 'request' : 'requests'} added to collection`;
    const key = `explorer-added-${Date.now()}`;
    void message.success({
      key,
      duration: 4,
      content: (
        <span>
          {text}{' '}
          <Button
            type="link"
            size="small"
            onClick={() => {
              message.destroy(key);
              open();
            }}
          >
            Open
          </Button>
        </span>
      ),
    });
    if (!added.single) leaveMulti();
  };

  const dialogs = (
    <>
      <ImportSpecDialog open={importOpen} onClose={closeImport} />
      {adding != null && active != null && (
        <AddOperationsDialog specId={active.id} operations={adding} onClose={() => setAdding(null)} onAdded={afterAdd} />
      )}
    </>
  );

  if (specs.length === 0) {
    return (
      <div className="api-explorer" data-testid="api-explorer">
        <Empty
          image={<ApiOutlined style={{ fontSize: 48, color: '#1677ff' }} />}
          description={
            <Flex vertical gap={4}>
              <Typography.Text>Import an OpenAPI specification to explore and test API endpoints</Typography.Text>
              <Typography.Text type="secondary">Supports OpenAPI 3.0 and 3.1 (JSON or YAML)</Typography.Text>
            </Flex>
          }
        >
          <Button type="primary" icon={<ImportOutlined />} onClick={() => setImportOpen(true)}>
            Import OpenAPI Spec
          </Button>
        </Empty>
        {dialogs}
      </div>
    );
  }

  const answered = results?.search ?? '';
  const filtering = answered !== '' || filters.methods.length > 0 || filters.tag != null;
  const listed = results?.ops ?? [];
  const pickedCount = picked.size;

  return (
    <div className="api-explorer" data-testid="api-explorer">
      <div className="api-explorer-columns">
        <div className="api-explorer-list-column">
          <SpecHeader specs={specs} active={active} multi={multi} onMulti={onMulti} />
          {multi && (
            <Flex align="center" gap={8} wrap data-testid="multi-bar">
              <Typography.Text>{`${pickedCount} selected`}</Typography.Text>
              <Button type="link" size="small" onClick={() => setPicked(new Set(listed.map(operationKey)))}>
                {`Select all (${listed.length})`}
              </Button>
              {pickedCount > 0 && (
                <Button type="link" size="small" onClick={() => setPicked(new Set())}>
                  Clear
                </Button>
              )}
              <Button
                type="primary"
                size="small"
                disabled={pickedCount === 0}
                onClick={() => setAdding(index?.operations.filter((op) => picked.has(operationKey(op))) ?? [])}
              >
                {pickedCount > 0 ? `Add ${pickedCount} to Collection` : 'Add to Collection'}
              </Button>
            </Flex>
          )}
          <OperationFilterBar index={index} filters={filters} />
          {loading ? (
            <Typography.Text type="secondary">Loading operations...</Typography.Text>
          ) : error != null ? (
            <Typography.Text type="danger">{`Failed to load spec: ${error}`}</Typography.Text>
          ) : index == null ? (
            <Typography.Text type="secondary">Select a spec to view operations</Typography.Text>
          ) : results != null && results.ops.length === 0 ? (
            <Typography.Text type="secondary" data-testid="operations-empty">
              {emptyListText(filtering)}
            </Typography.Text>
          ) : (
            <OperationList
              operations={listed}
              search={answered}
              multi={multi}
              picked={picked}
              selectedKey={selectedOperationId}
              onToggle={(key) =>
                setPicked((set) => {
                  const next = new Set(set);
                  if (!next.delete(key)) next.add(key);
                  return next;
                })
              }
              onSelect={(key) => void dispatch({ type: 'openapi/selectOperation', payload: key === selectedOperationId ? null : key })}
              onLeaveMulti={leaveMulti}
            />
          )}
          <ImportAnotherButton onClick={openImport} />
        </div>
        {selected != null && active != null && (
          <div className="api-explorer-detail">
            <OperationDetail
              specId={active.id}
              securitySchemes={index?.securitySchemes}
              operation={selected}
              onClose={() => void dispatch({ type: 'openapi/selectOperation', payload: null })}
              onAdd={() => setAdding([selected])}
            />
          </div>
        )}
      </div>
      {dialogs}
    </div>
  );
}

interface ListProps {
  operations: SpecOperation[];
  search: string;
  multi: boolean;
  picked: ReadonlySet<string>;
  selectedKey: string | null;
  onToggle(key: string): void;
  onSelect(key: string): void;
  onLeaveMulti(): void;
}

function OperationList({ operations, search, multi, picked, selectedKey, onToggle, onSelect, onLeaveMulti }: ListProps) {
  const [focused, setFocused] = useState(-1);
  const scroller = useRef<HTMLDivElement>(null);
  const virtual = operations.length >= VIRTUAL_LIST_FROM;
  const virtualizer = useVirtualizer({
    count: virtual ? operations.length : 0,
    getScrollElement: () => scroller.current,
    estimateSize: () => ROW_HEIGHT,
    overscan: 6,
    initialRect: { width: 300, height: 600 },
  });

  // A new list (another query or filter) starts without a focused row.
  useEffect(() => setFocused(-1), [operations.length, search]);

  const activate = (index: number) => {
    const op = operations[index];
    if (op == null) return;
    setFocused(index);
    if (multi) onToggle(operationKey(op));
    else onSelect(operationKey(op));
  };

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const intent = listKeyIntent(event.key, focused, operations.length, multi);
    if (intent == null) return;
    event.preventDefault();
    switch (intent.type) {
      case 'focus':
        setFocused(intent.index);
        if (virtual) virtualizer.scrollToIndex(intent.index);
        else scroller.current?.querySelector(`[data-row="${intent.index}"]`)?.scrollIntoView({ block: 'nearest' });
        break;
      case 'toggle':
        onToggle(operationKey(operations[intent.index]!));
        break;
      case 'select':
        onSelect(operationKey(operations[intent.index]!));
        break;
      case 'leaveMulti':
        onLeaveMulti();
        break;
    }
  };

  // One handler for the life of the list, so that rows whose look did not change are not drawn again.
  const activateNow = useRef(activate);
  activateNow.current = activate;
  const onActivate = useCallback((index: number) => activateNow.current(index), []);

  const row = (op: SpecOperation, index: number, start?: number) => {
    const key = operationKey(op);
    return (
      <OperationRow
        key={op.id}
        op={op}
        index={index}
        virtual={virtual}
        chosen={key === selectedKey || picked.has(key)}
        focused={index === focused}
        multi={multi}
        picked={picked.has(key)}
        start={start}
        onActivate={onActivate}
      />
    );
  };

  return (
    <div
      ref={scroller}
      className="operation-list"
      role="listbox"
      aria-label="Operations"
      aria-multiselectable={multi}
      tabIndex={0}
      onKeyDown={onKeyDown}
      data-testid="operation-list"
      data-virtual={virtual}
    >
      {virtual ? (
        <div style={{ height: virtualizer.getTotalSize(), position: 'relative' }}>
          {virtualizer.getVirtualItems().map((item) =>
            row(operations[item.index]!, item.index, item.start),
          )}
        </div>
      ) : (
        operations.map((op, index) => row(op, index))
      )}
    </div>
  );
}

interface RowProps {
  op: SpecOperation;
  index: number;
  virtual: boolean;
  chosen: boolean;
  focused: boolean;
  multi: boolean;
  picked: boolean;
  /** Where a row of the virtual list sits; absent in the plain list. */
  start: number | undefined;
  onActivate(index: number): void;
}

// Plain marks rather than tags, tooltips and text components: a key typed in the search box
// brings a screenful of new rows, and each such component mounted cost a frame's worth.
const OperationRow = memo(function OperationRow({ op, index, virtual, chosen, focused, multi, picked, start, onActivate }: RowProps) {
  const classes = ['operation-row'];
  if (virtual) classes.push('virtual');
  if (chosen) classes.push('selected');
  if (focused) classes.push('focused');
  return (
    <div
      role="option"
      aria-selected={chosen}
      data-row={index}
      data-testid="operation-row"
      className={classes.join(' ')}
      style={start == null ? undefined : { transform: `translateY(${start}px)`, height: ROW_HEIGHT }}
      onClick={() => onActivate(index)}
    >
      {multi && <Checkbox checked={picked} tabIndex={-1} aria-label={`Pick ${op.method} ${op.path}`} />}
      <span className="method-tag method-pill" style={{ background: explorerMethodColor(op.method) }}>
        {op.method}
      </span>
      <div className="operation-row-text">
        <span className="operation-path-line">
          <span className="operation-path" title={op.path}>
            {op.path}
          </span>
          {op.issues.length > 0 && (
            <span className="operation-warning" role="img" aria-label="Has validation warnings" title="Has validation warnings">
              {'\u26a0'}
            </span>
          )}
        </span>
        {op.summary != null && <span className="operation-summary">{op.summary}</span>}
      </div>
    </div>
  );
});
