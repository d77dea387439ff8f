import { useMemo, useRef, useState } from 'react';
import { useVirtualizer } from '@tanstack/react-virtual';
import { App, Dropdown, Form, Input, Modal, Select, Tooltip, Typography } from 'antd';
import { CaretDownOutlined, CaretRightOutlined } from '@ant-design/icons';
import { errorText } from '../../bridge/host_ipc';
import { useAppSelector, useDispatch } from '../../state/hooks';
import { jsonLines, variableNameFor, type JsonLine } from './json_lines';

const LINE_HEIGHT = 20;

interface SaveTarget {
  key: string | undefined;
  value: unknown;
}

/** The parsed body as a read-only, virtualised tree; scalars can be saved as variables. */
export function JsonTree({ value, height = '100%' }: { value: unknown; height?: number | string }) {
  const [collapsed, setCollapsed] = useState<Set<string>>(() => new Set());
  const lines = useMemo(() => jsonLines(value, collapsed), [value, collapsed]);
  const scroller = useRef<HTMLDivElement | null>(null);
  const [saving, setSaving] = useState<SaveTarget | null>(null);

  const virtualizer = useVirtualizer({
    count: lines.length,
    getScrollElement: () => scroller.current,
    estimateSize: () => LINE_HEIGHT,
    overscan: 20,
  });

  const toggle = (path: string) =>
    setCollapsed((set) => {
      const next = new Set(set);
      if (next.has(path)) next.delete(path);
      else next.add(path);
      return next;
    });

  if (value === undefined) return <Typography.Text type="secondary">No data</Typography.Text>;

  return (
    <>
      <div ref={scroller} className="json-tree" style={{ height }} data-testid="json-tree" tabIndex={0} role="tree" aria-label="Response JSON">
        <div style={{ height: virtualizer.getTotalSize(), position: 'relative' }}>
          {virtualizer.getVirtualItems().map((item) => (
            <div
              key={item.key}
              className="json-line"
              role="treeitem"
              style={{ transform: `translateY(${item.start}px)`, height: LINE_HEIGHT }}
            >
              <Line line={lines[item.index]!} onToggle={toggle} onSave={setSaving} />
            </div>
          ))}
        </div>
      </div>
      <SaveVariableDialog target={saving} onClose={() => setSaving(null)} />
    </>
  );
}

function Line({ line, onToggle, onSave }: { line: JsonLine; onToggle(path: string): void; onSave(target: SaveTarget): void }) {
  const scalar = line.kind !== 'bracket';
  const toggler =
    line.path != null ? (
      <button type="button" className="json-toggle" aria-label={line.collapsed ? 'Expand' : 'Collapse'} onClick={() => onToggle(line.path!)}>
        {line.collapsed ? <CaretRightOutlined /> : <CaretDownOutlined />}
      </button>
    ) : (
      <span className="json-toggle-space" />
    );
  const valueNode = <span className={`json-${line.kind}`}>{line.text}</span>;
  return (
    <span style={{ paddingLeft: line.depth * 16 }}>
      {toggler}
      {line.key !== undefined && (
        <>
          <span className="json-key">"{line.key}"</span>
          <span className="json-punct">: </span>
        </>
      )}
      {scalar ? (
        <Dropdown
          trigger={['contextMenu']}
          menu={{ items: [{ key: 'save', label: 'Save as Variable', onClick: () => onSave({ key: line.key, value: line.value }) }] }}
        >
          <Tooltip title="Right-click to save as variable" mouseEnterDelay={0.6}>
            {valueNode}
          </Tooltip>
        </Dropdown>
      ) : (
        valueNode
      )}
      {line.comma && <span className="json-punct">,</span>}
    </span>
  );
}

function SaveVariableDialog({ target, onClose }: { target: SaveTarget | null; onClose(): void }) {
  const environments = useAppSelector((s) => s.environment.environments);
  const activeId = useAppSelector((s) => s.environment.activeEnvironmentId);
  const dispatch = useDispatch();
  const { message } = App.useApp();
  const [name, setName] = useState('');
  const [envId, setEnvId] = useState<string | undefined>(undefined);
  const shown = target == null ? '' : typeof target.value === 'object' && target.value !== null ? JSON.stringify(target.value) : String(target.value);

  const save = () => {
    const key = name.trim();
    if (key === '') return void message.error('Please enter a variable name');
    const environment = environments.find((e) => e.id === envId);
    if (environment == null) return void message.error('Please select an environment');
    dispatch({ type: 'environment/addVariable', payload: { environmentId: environment.id, key, value: shown } })
      .then(() => {
        void message.success(`Saved "${key}" to ${environment.name}`);
        onClose();
      })
      .catch((error: unknown) => void message.error(errorText(error)));
  };

  return (
    <Modal
      open={target != null}
      title="Save to Environment Variable"
      width={450}
      okText="Save"
      onOk={save}
      onCancel={onClose}
      afterOpenChange={(open) => {
        if (!open) return;
        setName(variableNameFor(target?.key));
        setEnvId(activeId ?? environments[0]?.id);
      }}
      destroyOnHidden
    >
      <Typography.Paragraph>Save this value to an environment variable for use in other requests.</Typography.Paragraph>
      <Form layout="vertical" component="div">
        <Form.Item label="Value">
          <Input readOnly value={shown} />
        </Form.Item>
        <Form.Item label="Variable Name" extra={<span>Use as: {`{{${name.trim()}}}`}</span>}>
          <Input aria-label="Variable Name" value={name} placeholder="e.g., ACCESS_TOKEN" onChange={(e) => setName(e.target.value)} />
        </Form.Item>
        <Form.Item label="Environment">
          <Select
            aria-label="Environment"
            value={envId}
            onChange={setEnvId}
            options={environments.map((e) => ({ value: e.id, label: e.id === activeId ? `${e.name} (Active)` : e.name }))}
          />
        </Form.Item>
      </Form>
    </Modal>
  );
}
