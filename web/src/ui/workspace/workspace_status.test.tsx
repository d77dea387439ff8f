import { fireEvent, screen, waitFor } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { renderWithHost } from '../../test/render_with_host';
import { useScreenTestHooks } from '../../test/screen_hooks';
import type { WorkspaceStatus } from '../../bridge/commands';
import { WorkspaceStatusIndicator } from './workspace_status';

useScreenTestHooks();

function status(edit: Partial<WorkspaceStatus> = {}): WorkspaceStatus {
  return {
    linked: true,
    path: '/home/ana/shop-api',
    syncStatus: 'idle',
    isSyncing: false,
    lastSyncTime: null,
    autosaveState: 'CLEAN',
    autosaveEnabled: true,
    autosaveError: null,
    hasUnsavedChanges: false,
    savePending: false,
    changedCollectionIds: [],
    changedEnvironmentIds: [],
    ...edit,
  };
}

const outcome = (s: WorkspaceStatus, extra: Record<string, unknown>) => ({ success: false, message: '', status: s, ...extra });

describe('the workspace status indicator', { timeout: 60_000 }, () => {
  it.each([
    ['not linked', status({ linked: false, path: null }), 'Saved locally', false],
    ['linked and saved', status(), 'shop-api', false],
    ['linked with unsaved edits', status({ hasUnsavedChanges: true }), 'shop-api', true],
    ['syncing', status({ hasUnsavedChanges: true, isSyncing: true }), 'Syncing...', false],
  ])('%s', async (_why, s, label, unsavedMark) => {
    await renderWithHost(<WorkspaceStatusIndicator compact={false} />, undefined, { workspace_status: () => s });
    expect(await screen.findByText(label)).toBeTruthy();
    expect(screen.queryByText('(unsaved)') != null).toBe(unsavedMark);
  });

  it('opens the folder-missing dialog when the folder is gone', async () => {
    const linked = status();
    await renderWithHost(<WorkspaceStatusIndicator compact={false} />, undefined, {
      workspace_status: () => linked,
      workspace_sync: () => outcome(status({ syncStatus: 'error' }), { code: 'FOLDER_NOT_FOUND', message: 'The linked workspace folder no longer exists.' }),
    });
    fireEvent.click(await screen.findByText('shop-api'));
    fireEvent.click(await screen.findByText('Sync from Folder'));
    expect(await screen.findByText('Workspace Folder Not Found')).toBeTruthy();
    expect(screen.getByText('/home/ana/shop-api')).toBeTruthy();
  });

  it('asks what to do with unsaved changes before unlinking, and keeps the link when the save fails', async () => {
    const unsaved = status({ hasUnsavedChanges: true });
    const { calls } = await renderWithHost(<WorkspaceStatusIndicator compact={false} />, undefined, {
      workspace_status: () => unsaved,
      workspace_save: () => outcome(unsaved, { message: 'Save failed: disk full, read-only', errors: ['disk full', 'read-only'] }),
      workspace_unlink: () => outcome(status({ linked: false, path: null }), { success: true, message: 'Unlinked from workspace' }),
    });
    fireEvent.click(await screen.findByText('shop-api'));
    fireEvent.click(await screen.findByText('Unlink Workspace'));
    expect(await screen.findByText('You have unsaved changes. What would you like to do?')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Save & Unlink' }));
    expect(await screen.findByText('Failed to save: disk full, read-only')).toBeTruthy();
    expect(calls('workspace_unlink')).toEqual([]);
  });

  it('reads the folder again when the window gains focus while linked', async () => {
    const { calls } = await renderWithHost(<WorkspaceStatusIndicator compact />, undefined, {
      workspace_status: () => status(),
      workspace_focus: () => outcome(status(), { success: true }),
    });
    await waitFor(() => expect(calls('workspace_status').length).toBeGreaterThan(0));
    await waitFor(() => {
      window.dispatchEvent(new Event('focus'));
      expect(calls('workspace_focus').length).toBeGreaterThan(0);
    });
  });
});
