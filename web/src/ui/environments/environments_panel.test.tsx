import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { renderWithHost } from '../../test/render_with_host';
import type { AppState, EnvironmentVariableRow } from '../../state/types';
import { EnvironmentsPanel } from './environments_panel';
import { CreateEnvironmentDialog } from './create_environment_dialog';
import { shortValue } from './dotenv_import_dialog';
import { useScreenTestHooks } from '../../test/screen_hooks';

const SECRET_VALUE = 'tok-9f8e7d6c5b4a';

const ROWS: EnvironmentVariableRow[] = [
  { name: 'api_token', secret: true, display: 'masked' },
  { name: 'base_url', secret: false, display: 'value', value: 'http://127.0.0.1:8080', link: true },
  {
    name: 'client_secret',
    secret: true,
    display: 'placeholder',
    tooltip: 'This variable has a placeholder value. Click Edit to set the actual secret value.',
  },
  { name: 'page_size', secret: false, display: 'value', value: '25' },
];

/** One active environment "Dev" with the rows above; the slice holds the secret as a stored secret. */
function devEnvironment(state: AppState) {
  state.environment = {
    environments: [
      {
        id: 'env-dev',
        name: 'Dev',
        variables: {
          api_token: { value: '', type: 'secret' },
          base_url: 'http://127.0.0.1:8080',
          client_secret: '{{client_secret}}',
          page_size: '25',
        },
      },
      { id: 'env-qa', name: 'QA', variables: {} },
    ],
    activeEnvironmentId: 'env-dev',
  };
  state.environmentView = { environmentId: 'env-dev', name: 'Dev', rows: ROWS };
}

const panel = (search = '') => <EnvironmentsPanel search={search} manage={false} selected={new Set()} onSelect={() => undefined} />;

async function openVariables(search = '', commands = {}) {
  const host = await renderWithHost(panel(search), devEnvironment, commands);
  fireEvent.click(screen.getByRole('tab', { name: 'Variables' }));
  return host;
}

useScreenTestHooks();

describe('the Variables tab shows what environmentView says', { timeout: 60_000 }, () => {
  it('masks secret rows, tags placeholders and never shows a secret value', async () => {
    await openVariables();
    const table = screen.getByTestId('variables-table');
    const row = (name: string) => within(table).getByText(name).closest('tr') as HTMLElement;

    expect(within(row('api_token')).getByText('\u2022'.repeat(8))).toBeTruthy();
    expect(within(row('api_token')).getByLabelText('Secret variable')).toBeTruthy();
    expect(within(row('base_url')).getByText('http://127.0.0.1:8080')).toBeTruthy();
    expect(within(row('base_url')).queryByLabelText('Secret variable')).toBeNull();
    expect(within(row('client_secret')).getByText('(not set)')).toBeTruthy();
    expect(within(row('page_size')).getByText('25')).toBeTruthy();
    expect(document.body.textContent).not.toContain(SECRET_VALUE);
    expect(screen.getByText('Dev Variables')).toBeTruthy();
  });

  it.each([
    ['a name', 'base', ['base_url']],
    ['a shown value, any case', '127.0.0', ['base_url']],
    ['no masked value', 'tok', ['api_token']],
  ])('the search matches %s', async (_what, search, names) => {
    await openVariables(search);
    const shown = screen.getAllByRole('row').slice(1).map((r) => r.querySelector('strong')?.textContent);
    expect(shown).toEqual(names);
  });

  it('says which environment has no match', async () => {
    await openVariables('zzz');
    expect(screen.getByText('No variables matching "zzz" in Dev')).toBeTruthy();
  });

  it('asks to select an environment when the host names none', async () => {
    await renderWithHost(panel());
    fireEvent.click(screen.getByRole('tab', { name: 'Variables' }));
    expect(screen.getByText('Select an environment to view variables')).toBeTruthy();
  });

  it('deletes a variable through the store action at once', async () => {
    const { store } = await openVariables();
    fireEvent.click(screen.getByLabelText('Delete Variable page_size'));
    await waitFor(() =>
      expect(store.invoke).toHaveBeenCalledWith('dispatch', {
        action: { type: 'environment/deleteVariable', payload: { environmentId: 'env-dev', key: 'page_size' } },
      }),
    );
  });
});

describe('the variable dialog', { timeout: 60_000 }, () => {
  it('edits a secret in a password field that starts empty', async () => {
    const { calls } = await openVariables('', { environment_set_variable: () => ({ level: 'success', message: '' }) });
    fireEvent.click(screen.getByLabelText('Edit Variable api_token'));
    const value = (await screen.findByLabelText('Variable Value')) as HTMLInputElement;
    expect(value.type).toBe('password');
    expect(value.value).toBe('');
    fireEvent.change(value, { target: { value: SECRET_VALUE } });
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await waitFor(() => expect(calls('environment_set_variable')).toEqual([{ environmentId: 'env-dev', oldName: 'api_token', name: 'api_token', value: SECRET_VALUE }]));
  });

  it('edits a plain variable in a text field filled with its value', async () => {
    await openVariables();
    fireEvent.click(screen.getByLabelText('Edit Variable base_url'));
    const value = (await screen.findByLabelText('Variable Value')) as HTMLInputElement;
    expect(value.type).toBe('text');
    expect(value.value).toBe('http://127.0.0.1:8080');
  });

  it.each([
    ['an empty value', 'token', ''],
    ['an empty name', '', 'x'],
  ])('sends nothing with %s', async (_why, name, value) => {
    const { calls } = await openVariables('', { environment_set_variable: () => ({ level: 'success', message: '' }) });
    fireEvent.click(screen.getByRole('button', { name: /Add Variable/ }));
    fireEvent.change(await screen.findByLabelText('Variable Name'), { target: { value: name } });
    fireEvent.change(screen.getByLabelText('Variable Value'), { target: { value } });
    fireEvent.click(screen.getByRole('button', { name: 'Add' }));
    await act(() => new Promise((r) => setTimeout(r, 20)));
    expect(calls('environment_set_variable')).toEqual([]);
    expect(screen.getByRole('dialog', { name: 'Add Variable' })).toBeTruthy();
  });

  it('stays open with the host notice when the host refuses', async () => {
    await openVariables('', { environment_set_variable: () => ({ level: 'error', message: 'Refused by the host' }) });
    fireEvent.click(screen.getByRole('button', { name: /Add Variable/ }));
    fireEvent.change(await screen.findByLabelText('Variable Name'), { target: { value: 'x' } });
    fireEvent.change(screen.getByLabelText('Variable Value'), { target: { value: 'y' } });
    fireEvent.click(screen.getByRole('button', { name: 'Add' }));
    expect(await screen.findByText('Refused by the host')).toBeTruthy();
    expect(screen.getByRole('dialog', { name: 'Add Variable' })).toBeTruthy();
  });

  it('shows the error and stops loading when the call itself fails', async () => {
    await openVariables('', {
      environment_set_variable: () => {
        throw new Error('Argument "oldName" must be text');
      },
    });
    fireEvent.click(screen.getByRole('button', { name: /Add Variable/ }));
    fireEvent.change(await screen.findByLabelText('Variable Name'), { target: { value: 'x' } });
    fireEvent.change(screen.getByLabelText('Variable Value'), { target: { value: 'y' } });
    fireEvent.click(screen.getByRole('button', { name: 'Add' }));
    expect(await screen.findByText('Argument "oldName" must be text')).toBeTruthy();
    const dialog = screen.getByRole('dialog', { name: 'Add Variable' });
    await waitFor(() => expect(within(dialog).getByRole('button', { name: 'Add' }).className).not.toContain('ant-btn-loading'));
  });
});

describe('the Environments tab', { timeout: 60_000 }, () => {
  it('makes the first environment active when none is', async () => {
    const { store } = await renderWithHost(panel(), (s) => {
      devEnvironment(s);
      s.environment.activeEnvironmentId = null;
    });
    await waitFor(() =>
      expect(store.invoke).toHaveBeenCalledWith('dispatch', { action: { type: 'environment/setActiveEnvironment', payload: 'env-dev' } }),
    );
  });

  it('counts environments and marks the active card', async () => {
    await renderWithHost(panel(), devEnvironment);
    expect(screen.getByText('2 Environments')).toBeTruthy();
    const cards = screen.getAllByTestId('environment-card');
    expect(within(cards[0]!).getByRole('button', { name: 'Active' })).toBeTruthy();
    expect(within(cards[1]!).getByRole('button', { name: 'Set Active' })).toBeTruthy();
    expect(within(cards[0]!).getByText('4 variables')).toBeTruthy();
  });

  it('keeps the edit dialog open on a duplicate name and lists the variables masked', async () => {
    const { calls } = await renderWithHost(panel(), devEnvironment, {
      environment_save: () => ({ level: 'error', message: 'An environment with the name "qa" already exists' }),
    });
    fireEvent.click(within(screen.getAllByTestId('environment-card')[0]!).getByLabelText('Edit Environment'));
    const dialog = await screen.findByRole('dialog', { name: 'Edit Environment' });
    expect(within(dialog).getByText('Variables (4)')).toBeTruthy();
    expect(within(dialog).getByText('\u2022'.repeat(8))).toBeTruthy();
    fireEvent.change(within(dialog).getByLabelText('Environment Name'), { target: { value: 'qa' } });
    fireEvent.click(within(dialog).getByText('Manage Variables →'));
    expect(await screen.findByText('An environment with the name "qa" already exists')).toBeTruthy();
    expect(calls('environment_save')).toEqual([{ environmentId: 'env-dev', name: 'qa', activate: true }]);
    expect(screen.getByRole('dialog', { name: 'Edit Environment' })).toBeTruthy();
    expect(screen.getByRole('tab', { name: 'Environments', selected: true })).toBeTruthy();
  });

  it('a new environment is saved without an id, and Manage Variables opens the Variables tab', async () => {
    const { calls } = await renderWithHost(panel(), devEnvironment, { environment_save: () => ({ level: 'success', message: '', id: 'new' }) });
    fireEvent.click(screen.getByRole('button', { name: /New/ }));
    const dialog = await screen.findByRole('dialog', { name: 'Edit Environment' });
    expect((within(dialog).getByLabelText('Environment Name') as HTMLInputElement).value).toBe('Environment 3');
    fireEvent.click(within(dialog).getByText('Manage Variables →'));
    await waitFor(() => expect(screen.getByRole('tab', { name: 'Variables', selected: true })).toBeTruthy());
    expect(calls('environment_save')).toEqual([{ environmentId: null, name: 'Environment 3', activate: true }]);
  });
});

describe('the .env import', { timeout: 60_000 }, () => {
  const pick = (text: string) => {
    const input = screen.getByTestId('dotenv-file') as HTMLInputElement;
    fireEvent.change(input, { target: { files: [new File([text], '.env', { type: 'text/plain' })] } });
  };

  it('shows the host notice for a file that is no .env file and opens no dialog', async () => {
    await openVariables('', { dotenv_read: () => ({ variables: [], level: 'error', message: 'Invalid .env file format. Expected KEY=value pairs.' }) });
    pick('# only a comment');
    expect(await screen.findByText('Invalid .env file format. Expected KEY=value pairs.')).toBeTruthy();
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('lists the variables and sends the overwrite choice', async () => {
    const long = 'v'.repeat(60);
    const { calls } = await openVariables('', {
      dotenv_read: () => ({ variables: [{ name: 'A', value: '1' }, { name: 'LONG', value: long }] }),
      dotenv_import: () => ({ level: 'success', message: 'Variables imported: 1 added, 1 updated' }),
    });
    pick(`A=1\nLONG=${long}`);
    const dialog = await screen.findByRole('dialog', { name: 'Import Environment Variables' });
    expect(within(dialog).getByText('Found 2 variables in the .env file:')).toBeTruthy();
    expect(within(dialog).getByText(shortValue(long))).toBeTruthy();
    fireEvent.click(within(dialog).getByRole('button', { name: 'No, skip duplicates' }));
    expect(within(dialog).getByText('Existing variables will be replaced with values from the .env file')).toBeTruthy();
    fireEvent.click(within(dialog).getByRole('button', { name: 'Import' }));
    expect(await screen.findByText('Variables imported: 1 added, 1 updated')).toBeTruthy();
    expect(calls('dotenv_import')).toEqual([
      { environmentId: 'env-dev', variables: [{ name: 'A', value: '1' }, { name: 'LONG', value: long }], overwrite: true },
    ]);
  });

  it.each([
    ['short values whole', 'abc', 'abc'],
    ['50 characters whole', 'x'.repeat(50), 'x'.repeat(50)],
    ['longer values cut at 50', 'y'.repeat(51), `${'y'.repeat(50)}...`],
  ])('the table shows %s', (_why, value, shown) => {
    expect(shortValue(value)).toBe(shown);
  });
});

describe('the .env export', { timeout: 60_000 }, () => {
  it('asks before exporting sensitive names and exports nothing on Cancel', async () => {
    const names = Array.from({ length: 12 }, (_, i) => `key_${i}`);
    const { calls } = await openVariables('', {
      dotenv_export: () => ({ variableCount: 12, sensitiveNames: names, file: { fileName: 'dev.env', contents: 'A=1', contentType: 'text/plain', message: 'done' } }),
    });
    fireEvent.click(screen.getByRole('button', { name: /Export \.env/ }));
    const [warning] = await screen.findAllByText('Security Warning');
    const box = warning!.closest('.ant-modal') as HTMLElement;
    expect(within(box).getByText('This environment contains 12 potentially sensitive variable(s):')).toBeTruthy();
    expect(within(box).getAllByRole('listitem').map((li) => li.textContent)).toEqual([...names.slice(0, 10), '...and 2 more']);
    fireEvent.click(within(box).getByRole('button', { name: 'Cancel' }));
    await act(() => new Promise((r) => setTimeout(r, 20)));
    expect(calls('dialog_save')).toEqual([]);
  });

  it('shows the host notice when there is nothing to export', async () => {
    await openVariables('', { dotenv_export: () => ({ variableCount: 0, sensitiveNames: [], level: 'warning', message: 'No variables to export' }) });
    fireEvent.click(screen.getByRole('button', { name: /Export \.env/ }));
    expect(await screen.findByText('No variables to export')).toBeTruthy();
  });

  it('saves through the save dialog and write_file in the window', async () => {
    const { calls } = await openVariables('', {
      dotenv_export: () => ({ variableCount: 1, sensitiveNames: [], file: { fileName: 'dev.env', contents: 'A=1', contentType: 'text/plain', message: 'Exported 1 variables to dev.env' } }),
      dialog_save: () => '/tmp/out/dev.env',
      write_file: () => null,
    });
    fireEvent.click(screen.getByRole('button', { name: /Export \.env/ }));
    expect(await screen.findByText('Exported 1 variables to dev.env')).toBeTruthy();
    expect(calls('write_file')).toEqual([{ path: '/tmp/out/dev.env', contents: 'A=1' }]);
  });
});

describe('Create New Environment', { timeout: 60_000 }, () => {
  it('sends the rows, keeps the dialog open on a warning and resets after success', async () => {
    let answer = { level: 'warning', message: 'Please enter an environment name' };
    const onClose = vi.fn();
    const { calls } = await renderWithHost(<CreateEnvironmentDialog open onClose={onClose} />, () => undefined, {
      environment_create: () => answer,
    });
    const name = screen.getByLabelText('Name') as HTMLInputElement;
    expect(name.value).toBe('Development');
    fireEvent.change(name, { target: { value: '  ' } });
    fireEvent.click(screen.getByRole('button', { name: /Add Variable/ }));
    fireEvent.change(screen.getByLabelText('Variable name 2'), { target: { value: 'host' } });
    fireEvent.change(screen.getByLabelText('Value 2'), { target: { value: 'b' } });
    fireEvent.click(screen.getByRole('button', { name: 'Create Environment' }));
    expect(await screen.findByText('Please enter an environment name')).toBeTruthy();
    expect(onClose).not.toHaveBeenCalled();
    expect(calls('environment_create')[0]).toEqual({
      name: '  ',
      variables: [
        { name: 'baseUrl', value: 'https://api.example.com' },
        { name: 'host', value: 'b' },
      ],
    });

    answer = { level: 'success', message: 'Environment "Stage" created successfully' };
    fireEvent.change(name, { target: { value: 'Stage' } });
    fireEvent.click(screen.getByRole('button', { name: 'Create Environment' }));
    expect(await screen.findByText('Environment "Stage" created successfully')).toBeTruthy();
    expect(onClose).toHaveBeenCalled();
    expect((screen.getByLabelText('Name') as HTMLInputElement).value).toBe('Development');
    expect(screen.queryByLabelText('Variable name 2')).toBeNull();
  });
});
