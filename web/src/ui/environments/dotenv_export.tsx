import type { HookAPI } from 'antd/es/modal/useModal';
import type { MessageInstance } from 'antd/es/message/interface';
import { Typography } from 'antd';
import { exportDotenv } from '../../bridge/commands';
import { errorText } from '../../bridge/host_ipc';
import { saveExportedFile } from '../exchange/save_exported';

const LISTED_NAMES = 10;

function confirmSensitive(modal: HookAPI, names: string[]): Promise<boolean> {
  const more = names.length - LISTED_NAMES;
  return new Promise((resolve) => {
    modal.confirm({
      title: 'Security Warning',
      width: 520,
      okText: 'Export Anyway',
      cancelText: 'Cancel',
      content: (
        <>
          <Typography.Paragraph>{`This environment contains ${names.length} potentially sensitive variable(s):`}</Typography.Paragraph>
          <ul data-testid="sensitive-names">
            {names.slice(0, LISTED_NAMES).map((name) => (
              <li key={name}>
                <Typography.Text code>{name}</Typography.Text>
              </li>
            ))}
            {more > 0 && <li>{`...and ${more} more`}</li>}
          </ul>
          <Typography.Paragraph type="warning">
            The exported .env file will contain <strong>actual values</strong>. Do not share this file publicly or commit it to
            version control.
          </Typography.Paragraph>
        </>
      ),
      onOk: () => resolve(true),
      onCancel: () => resolve(false),
    });
  });
}

/** Export .env: the host makes the file and names what looks sensitive; the user confirms those. */
export async function exportDotenvFlow(environmentId: string | null, modal: HookAPI, message: MessageInstance): Promise<void> {
  try {
    const reply = await exportDotenv(environmentId);
    if (reply.file == null) {
      if (reply.message != null) void message.open({ type: reply.level ?? 'warning', content: reply.message });
      return;
    }
    if (reply.sensitiveNames.length > 0 && !(await confirmSensitive(modal, reply.sensitiveNames))) return;
    if ((await saveExportedFile(reply.file)) !== 'cancelled') void message.success(reply.file.message);
  } catch (error) {
    void message.error(errorText(error));
  }
}
