import type { MenuProps } from 'antd';
import type { ExportFormat, PanelActions, Subject } from './use_panel_actions';

const exportMenu = (key: string): NonNullable<MenuProps['items']>[number] => ({
  key,
  label: 'Export',
  children: [
    { key: `${key}:kestrine`, label: 'Export as Vorlent JSON' },
    { key: `${key}:curl`, label: 'Export as cURL' },
  ],
});

/** The menu of a collection card, and what its entries do. */
export function collectionMenu(subject: Subject, actions: PanelActions): MenuProps {
  const id = subject.collection.id;
  return {
    items: [
      { key: 'run', label: 'Run Collection' },
      { type: 'divider' },
      { key: 'rename', label: 'Rename' },
      { key: 'info', label: 'Collection Info' },
      exportMenu('export'),
      { type: 'divider' },
      { key: 'addFolder', label: 'Add Folder' },
      { key: 'addRequest', label: 'Add Request' },
      { type: 'divider' },
      { key: 'delete', label: 'Delete Collection', danger: true },
    ],
    onClick: ({ key, domEvent }) => {
      domEvent.stopPropagation();
      if (key === 'run') actions.run(subject.collection);
      else if (key === 'rename') actions.edit(subject);
      else if (key === 'info') actions.info(subject);
      else if (key.startsWith('export:')) actions.exportAs(subject, key.slice('export:'.length) as ExportFormat);
      else if (key === 'addFolder') actions.addItem(id, null, 'folder');
      else if (key === 'addRequest') actions.addItem(id, null, 'request');
      else if (key === 'delete') actions.askDelete(subject);
    },
  };
}

/** The menu of a folder or request row. */
export function nodeMenu(subject: Subject, actions: PanelActions): MenuProps {
  const request = subject.kind === 'request';
  const nodeId = subject.node!.id;
  const items: NonNullable<MenuProps['items']> = [
    { key: 'rename', label: 'Rename' },
    { key: 'info', label: 'Info' },
    { key: 'move', label: 'Move/Copy to...' },
  ];
  if (request) items.push({ key: 'duplicate', label: 'Duplicate' }, exportMenu('export'));
  items.push({ key: 'delete', label: 'Delete', danger: true });
  if (!request) items.push({ type: 'divider' }, { key: 'addFolder', label: 'Add Folder' }, { key: 'addRequest', label: 'Add Request' });
  return {
    items,
    onClick: ({ key, domEvent }) => {
      domEvent.stopPropagation();
      if (key === 'rename') actions.edit(subject);
      else if (key === 'info') actions.info(subject);
      else if (key === 'move') actions.moveOrCopy(subject);
      else if (key === 'duplicate') actions.duplicate(subject.collection.id, nodeId);
      else if (key.startsWith('export:')) actions.exportAs(subject, key.slice('export:'.length) as ExportFormat);
      else if (key === 'delete') actions.askDelete(subject);
      else if (key === 'addFolder') actions.addItem(subject.collection.id, nodeId, 'folder');
      else if (key === 'addRequest') actions.addItem(subject.collection.id, nodeId, 'request');
    },
  };
}
