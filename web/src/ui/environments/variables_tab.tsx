import { useRef, useState } from 'react';
import { App, Button, Empty, Flex, Tooltip, Typography } from 'antd';
import { DownloadOutlined, PlusOutlined, UploadOutlined } from '@ant-design/icons';
import { readDotenv, type NewVariable } from '../../bridge/commands';
import { errorText } from '../../bridge/host_ipc';
import { useAppSelector, useDispatch } from '../../state/hooks';
import type { EnvironmentVariableRow } from '../../state/types';
import { readFileText } from '../exchange/read_file';
import { DotenvImportDialog } from './dotenv_import_dialog';
import { exportDotenvFlow } from './dotenv_export';
import { VariableDialog, type VariableDraft } from './variable_dialog';
import { VariablesTable, filterRows } from './variables_table';

export function VariablesTab({ search }: { search: string }) {
  const view = useAppSelector((s) => s.environmentView);
  const dispatch = useDispatch();
  const { message, modal } = App.useApp();
  const [draft, setDraft] = useState<VariableDraft | null>(null);
  const [imported, setImported] = useState<NewVariable[] | null>(null);
  const fileInput = useRef<HTMLInputElement>(null);
  const environmentId = view.environmentId;

  if (environmentId == null) {
    return <Empty image={Empty.PRESENTED_IMAGE_SIMPLE} description="Select an environment to view variables" />;
  }

  const rows = filterRows(view.rows, search);

  const readFile = async (file: File) => {
    try {
      const reading = await readDotenv(await readFileText(file, () => undefined));
      if (reading.message != null) {
        void message.open({ type: reading.level ?? 'warning', content: reading.message });
        return;
      }
      setImported(reading.variables);
    } catch (error) {
      console.error('Import error:', error);
      void message.error('Failed to parse .env file');
    }
  };

  const copy = (row: EnvironmentVariableRow) => {
    const reference = `{{${row.name}}}`;
    navigator.clipboard
      .writeText(reference)
      .then(() => void message.success(`Variable reference copied: ${reference}`))
      .catch((error: unknown) => void message.error(errorText(error)));
  };

  const remove = (row: EnvironmentVariableRow) =>
    void dispatch({ type: 'environment/deleteVariable', payload: { environmentId, key: row.name } }).catch(
      (error: unknown) => void message.error(errorText(error)),
    );

  return (
    <Flex vertical gap={8} data-testid="variables-tab">
      <Typography.Text strong>{`${view.name} Variables`}</Typography.Text>
      <Flex gap={4} wrap>
        <Tooltip title="Import from .env file">
          <Button size="small" icon={<UploadOutlined />} onClick={() => fileInput.current?.click()}>
            Import .env
          </Button>
        </Tooltip>
        <Tooltip title="Export to .env file">
          <Button size="small" icon={<DownloadOutlined />} onClick={() => void exportDotenvFlow(environmentId, modal, message)}>
            Export .env
          </Button>
        </Tooltip>
        <Button size="small" type="primary" icon={<PlusOutlined />} onClick={() => setDraft({ oldName: null, name: '', value: '', secret: false })}>
          Add Variable
        </Button>
      </Flex>
      <input
        ref={fileInput}
        type="file"
        hidden
        accept=".env,text/plain"
        data-testid="dotenv-file"
        onChange={(e) => {
          const file = e.target.files?.[0];
          e.target.value = '';
          if (file != null) void readFile(file);
        }}
      />
      {rows.length === 0 && search.trim() !== '' ? (
        <Typography.Text type="secondary">{`No variables matching "${search}" in ${view.name}`}</Typography.Text>
      ) : (
        <VariablesTable
          rows={rows}
          onEdit={(row) => setDraft({ oldName: row.name, name: row.name, value: row.display === 'value' ? (row.value ?? '') : '', secret: row.secret })}
          onDelete={remove}
          onCopy={copy}
        />
      )}
      <VariableDialog draft={draft} environmentId={environmentId} onClose={() => setDraft(null)} />
      <DotenvImportDialog variables={imported} environmentId={environmentId} onClose={() => setImported(null)} />
    </Flex>
  );
}
