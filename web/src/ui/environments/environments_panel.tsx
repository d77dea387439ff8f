import { useEffect, useState } from 'react';
import { App, Tabs } from 'antd';
import { errorText } from '../../bridge/host_ipc';
import { useAppSelector, useDispatch } from '../../state/hooks';
import type { Environment, EnvironmentVariableRow, EnvironmentView } from '../../state/types';
import { EditEnvironmentDialog, type EnvironmentDraft } from './edit_environment_dialog';
import { EnvironmentList } from './environment_list';
import { VariablesTab } from './variables_tab';

export interface EnvironmentsPanelProps {
  search: string;
  manage: boolean;
  selected: Set<string>;
  onSelect(id: string, on: boolean): void;
}

/**
 * The rows the edit dialog lists. The Variables tab's environment has the host's rows; for the
 * others the page knows only which variables are stored as secrets, and shows those masked.
 */
export function previewRows(environment: Environment, view: EnvironmentView): EnvironmentVariableRow[] {
  if (environment.id === view.environmentId) return view.rows;
  return Object.entries(environment.variables).map(([name, v]) =>
    typeof v === 'string'
      ? { name, secret: false, display: 'value', value: v }
      : v.type === 'secret'
        ? { name, secret: true, display: 'masked' }
        : { name, secret: false, display: 'value', value: v.value },
  );
}

export function EnvironmentsPanel({ search, manage, selected, onSelect }: EnvironmentsPanelProps) {
  const environments = useAppSelector((s) => s.environment.environments);
  const activeId = useAppSelector((s) => s.environment.activeEnvironmentId);
  const view = useAppSelector((s) => s.environmentView);
  const dispatch = useDispatch();
  const { message, modal } = App.useApp();
  const [tab, setTab] = useState<'list' | 'variables'>('list');
  const [editing, setEditing] = useState<EnvironmentDraft | null>(null);
  const fail = (error: unknown) => void message.error(errorText(error));

  const firstId = environments[0]?.id;
  const activeKnown = activeId != null && environments.some((e) => e.id === activeId);
  useEffect(() => {
    if (!activeKnown && firstId != null) void dispatch({ type: 'environment/setActiveEnvironment', payload: firstId }).catch(() => undefined);
  }, [activeKnown, firstId, dispatch]);

  const activate = (id: string) => void dispatch({ type: 'environment/setActiveEnvironment', payload: id }).catch(fail);

  const confirmDelete = (environment: Environment) =>
    modal.confirm({
      title: 'Delete Environment',
      content: 'Are you sure you want to delete this environment? This action cannot be undone.',
      okText: 'Delete',
      okButtonProps: { danger: true },
      cancelText: 'Cancel',
      onOk: () => dispatch({ type: 'environment/deleteEnvironment', payload: environment.id }).catch(fail),
    });

  return (
    <>
      <Tabs
        size="small"
        activeKey={tab}
        onChange={(key) => setTab(key as 'list' | 'variables')}
        items={[
          {
            key: 'list',
            label: 'Environments',
            children: (
              <EnvironmentList
                environments={environments}
                activeId={activeId}
                search={search}
                manage={manage}
                selected={selected}
                onSelect={onSelect}
                onActivate={activate}
                onNew={(name) => setEditing({ id: null, name, rows: [] })}
                onEdit={(env) => setEditing({ id: env.id, name: env.name, rows: previewRows(env, view) })}
                onDelete={confirmDelete}
              />
            ),
          },
          { key: 'variables', label: 'Variables', children: <VariablesTab search={search} /> },
        ]}
      />
      <EditEnvironmentDialog draft={editing} onClose={() => setEditing(null)} onManage={() => setTab('variables')} />
    </>
  );
}
