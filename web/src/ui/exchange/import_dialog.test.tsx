import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import type { CollectionImportReading } from '../../bridge/commands';
import { renderWithHost } from '../../test/render_with_host';
import type { AppState } from '../../state/types';
import { ExportDialog } from './export_dialog';
import { ImportDialog } from './import_dialog';
import { updateOptions } from './import_choice_dialog';
import { useScreenTestHooks } from '../../test/screen_hooks';

const COLLECTIONS = [
  { id: 'c-zeta', name: 'Zeta' },
  { id: 'c-api', name: 'API' },
  { id: 'c-alpha', name: 'Alpha' },
  { id: 'c-api2', name: 'api' },
];

function withCollections(state: AppState) {
  state.collection.collections = COLLECTIONS.map((c) => ({ ...c, items: [] }));
}

function reading(match: CollectionImportReading['match']): CollectionImportReading {
  return { importId: 'imp-1', name: 'API', format: 'kestrine', formatLabel: 'Vorlent', requestCount: 3, match };
}

// Every modal title has the same id under test, so the nested dialog is found by its title text.
const choiceDialog = async () => (await screen.findByText('Import Collection')).closest('.ant-modal') as HTMLElement;

const dropFile = (testId: string, text: string, name = 'c.json') => {
  const input = screen.getByTestId(testId).querySelector('input[type=file]') ?? document.querySelector(`[data-testid="${testId}"] input`);
  fireEvent.change(input as HTMLInputElement, { target: { files: [new File([text], name, { type: 'application/json' })] } });
};

useScreenTestHooks();

describe('the collections offered for an update', () => {
  it.each([
    ['an id match first, then the rest by label', { preselectId: 'c-api', matchReason: 'id' as const, suggestedIds: ['c-api'] }, ['API (matched by ID)', 'Alpha', 'api', 'Zeta']],
    ['name matches first', { suggestedIds: ['c-api', 'c-api2'] }, ['api (name match)', 'API (name match)', 'Alpha', 'Zeta']],
  ])('%s', (_why, match, labels) => {
    expect(updateOptions(reading(match), COLLECTIONS).map((o) => o.label)).toEqual(labels);
  });
});

describe('the Import dialog, Collection tab', { timeout: 60_000 }, () => {
  it('adds a collection without a match as a copy at once and says so', async () => {
    const { calls } = await renderWithHost(<ImportDialog open onClose={() => undefined} />, withCollections, {
      collection_import_read: () => reading({ suggestedIds: [] }),
      collection_import_commit: () => ({ level: 'success', message: 'Collection "API" imported successfully', id: 'c-new' }),
    });
    dropFile('collection-file', '{"id":"x","name":"API","items":[]}');
    expect(await screen.findByText('Import Successful')).toBeTruthy();
    expect(screen.getByText('Format detected: Vorlent')).toBeTruthy();
    expect(screen.getByTestId('detected-format').textContent).toBe('Detected: Vorlent');
    expect(calls('collection_import_read')).toEqual([{ text: '{"id":"x","name":"API","items":[]}', format: 'auto', fromUrl: false }]);
    expect(calls('collection_import_commit')).toEqual([{ importId: 'imp-1', mode: 'copy' }]);
  });

  it('offers the update of the matched collection and sends the name choice', async () => {
    const { calls } = await renderWithHost(<ImportDialog open onClose={() => undefined} />, (s) => {
      withCollections(s);
      s.collection.collections[1]!.name = 'Old API';
    }, {
      collection_import_read: () => reading({ preselectId: 'c-api', matchReason: 'id', suggestedIds: ['c-api'] }),
      collection_import_commit: () => ({ level: 'success', message: 'Collection "Old API" updated successfully' }),
    });
    dropFile('collection-file', '{}');
    const choice = await choiceDialog();
    expect(within(choice).getByText('This collection matches an existing one by ID.')).toBeTruthy();
    fireEvent.click(within(choice).getByRole('checkbox', { name: 'Also update name to "API"' }));
    fireEvent.click(within(choice).getByRole('button', { name: 'Update "Old API"' }));
    expect(await screen.findByText('Collection "Old API" updated successfully')).toBeTruthy();
    expect(calls('collection_import_commit')).toEqual([{ importId: 'imp-1', mode: 'update', existingId: 'c-api', updateName: true }]);
  });

  it('drops the read collection when the choice is cancelled', async () => {
    const { calls } = await renderWithHost(<ImportDialog open onClose={() => undefined} />, withCollections, {
      collection_import_read: () => reading({ suggestedIds: ['c-api'] }),
      collection_import_cancel: () => null,
    });
    dropFile('collection-file', '{}');
    const choice = await choiceDialog();
    expect(within(choice).getByText('A collection with a similar name already exists.')).toBeTruthy();
    fireEvent.click(within(choice).getByRole('button', { name: 'Cancel' }));
    expect(await screen.findByText('Import cancelled')).toBeTruthy();
    expect(calls('collection_import_cancel')).toEqual([{ importId: 'imp-1' }]);
    expect(calls('collection_import_commit')).toEqual([]);
  });

  it.each([
    ['the host refuses the file', 'Unknown file format. Supported formats: Postman Collection (JSON) or Vorlent Collection (JSON).'],
    ['the conversion fails', 'Failed to import collection. Invalid format or structure.'],
  ])('shows the error when %s', async (_why, text) => {
    await renderWithHost(<ImportDialog open onClose={() => undefined} />, withCollections, {
      collection_import_read: () => {
        throw new Error(text);
      },
    });
    dropFile('collection-file', 'nonsense');
    expect(await screen.findByText('Import Error')).toBeTruthy();
    expect(screen.getByText(text)).toBeTruthy();
  });

  it('imports from a URL with the chosen format', async () => {
    const { calls } = await renderWithHost(<ImportDialog open onClose={() => undefined} />, withCollections, {
      collection_import_read: () => reading({ suggestedIds: [] }),
      collection_import_commit: () => ({ level: 'success', message: 'ok' }),
    });
    fireEvent.click(screen.getByRole('radio', { name: 'Postman Format (.json)' }));
    expect(screen.getByText('Will import as Postman format. Select "Auto-detect" to let the system determine the format.')).toBeTruthy();
    const url = screen.getByLabelText('Collection URL');
    fireEvent.change(url, { target: { value: ' http://127.0.0.1:9/c.json ' } });
    fireEvent.click(screen.getByRole('button', { name: 'Import as Postman' }));
    await waitFor(() => expect(calls('collection_import_read')).toEqual([{ url: 'http://127.0.0.1:9/c.json', format: 'postman', fromUrl: true }]));
  });
});

describe('the Import dialog, Environment tab', { timeout: 60_000 }, () => {
  it.each([
    ['success', { level: 'success', message: 'Environment "Dev (1)" imported with 2 variables' }, 'Environment was successfully imported and added to your environments.'],
    ['a refusal', { level: 'error', message: 'Environment must have a name' }, 'Environment must have a name'],
  ])('shows the outcome on %s', async (_why, outcome, shown) => {
    await renderWithHost(<ImportDialog open onClose={() => undefined} />, () => undefined, { environment_import: () => outcome });
    fireEvent.click(screen.getByRole('tab', { name: 'Environment' }));
    dropFile('environment-file', '{"name":"Dev","variables":{}}');
    expect(await screen.findByText(shown)).toBeTruthy();
  });
});

describe('the Export dialog', { timeout: 60_000 }, () => {
  it('warns about secrets the pre-check found and still exports', async () => {
    const { calls } = await renderWithHost(<ExportDialog open onClose={() => undefined} />, withCollections, {
      export_check: () => ({ hasSensitiveData: true, summary: ['1 secret in headers'] }),
      collection_export: () => ({ fileName: 'API_pellax.json', contents: '{}', contentType: 'application/json', message: 'Collection exported as Vorlent format' }),
      dialog_save: () => '/tmp/API_pellax.json',
      write_file: () => null,
    });
    const exportButton = screen.getByRole('button', { name: 'Export' }) as HTMLButtonElement;
    expect(exportButton.disabled).toBe(true);
    fireEvent.mouseDown(screen.getByRole('combobox', { name: 'Choose collection to export' }));
    fireEvent.click(await screen.findByTitle('API'));
    expect(await screen.findByText('Potential secrets detected')).toBeTruthy();
    expect(screen.getByText('1 secret in headers')).toBeTruthy();
    expect(calls('export_check')).toEqual([{ collectionId: 'c-api' }]);
    fireEvent.click(screen.getByRole('radio', { name: 'cURL commands (.sh)' }));
    fireEvent.click(screen.getByRole('button', { name: 'Export' }));
    expect(await screen.findByText('Collection exported as Vorlent format')).toBeTruthy();
    expect(calls('collection_export')).toEqual([{ collectionId: 'c-api', requestId: null, format: 'curl' }]);
    expect(calls('write_file')).toEqual([{ path: '/tmp/API_pellax.json', contents: '{}' }]);
  });
});
