import { fireEvent, screen, waitFor } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { renderWithHost } from '../../test/render_with_host';
import { useScreenTestHooks } from '../../test/screen_hooks';
import type { AppState } from '../../state/types';
import type { WorkspacePlan } from '../../generated/wire';
import { canApply, WorkspaceManager } from './workspace_manager';

useScreenTestHooks();

function plan(edit: Partial<WorkspacePlan> = {}): WorkspacePlan {
  return {
    planId: 'plan-1',
    intent: 'init',
    targetPath: '/tmp/p',
    workspaceRoot: '/tmp/p',
    operations: [{ type: 'create', path: 'workspace.json', itemType: 'file', itemName: 'Workspace metadata' }],
    options: { autosync: false, startFreshInApp: true, overwritePolicy: 'ask' },
    warnings: [],
    summary: {
      collectionsToCreate: 0,
      collectionsToUpdate: 0,
      collectionsToDelete: 0,
      environmentsToCreate: 0,
      environmentsToUpdate: 0,
      environmentsToDelete: 0,
      requestCount: 0,
      folderCount: 0,
      conflicts: 0,
    },
    createdAt: 1,
    checksum: 'x',
    ...edit,
  };
}

describe('whether a plan may be applied', () => {
  it.each([
    ['no plan', null, false],
    ['a plain plan', plan(), true],
    ['an error among the warnings', plan({ warnings: [{ level: 'error', message: 'This folder is already a Vorlent project' }] }), false],
    ['only warnings and notes', plan({ warnings: [{ level: 'warning', message: 'This folder is not empty' }, { level: 'info', message: 'i' }] }), true],
    ['a save with nothing to write', plan({ intent: 'export', operations: [] }), false],
    ['an open of an empty folder', plan({ intent: 'import', operations: [] }), true],
  ])('%s', (_why, p, allowed) => {
    expect(canApply(p)).toBe(allowed);
  });
});

const inPreview = (p: WorkspacePlan) => (state: AppState) => {
  state.workspaceIntent = { ...state.workspaceIntent, isModalOpen: true, flowState: 'preview', selectedIntent: p.intent, selectedPath: p.targetPath, currentPlan: p };
};

describe('the workspace manager', { timeout: 60_000 }, () => {
  it('shows the plan and asks before dropping changes that could not be saved', async () => {
    let asked = 0;
    const { calls } = await renderWithHost(
      <WorkspaceManager />,
      inPreview(plan({ summary: { ...plan().summary, collectionsToCreate: 2 }, warnings: [{ level: 'warning', message: 'This folder is not empty', details: 'Existing files will not be modified.' }] })),
      {
        workspace_apply: (args) =>
          args.discardUnsaved === true
            ? { outcome: 'done', message: 'New workspace initialized' }
            : (asked++, { outcome: 'confirm', message: 'Cannot switch workspace: unsaved changes', question: 'Previous save failed: Disk full\n\nDo you want to discard your unsaved changes and continue?' }),
      },
    );
    expect(screen.getByText('New Project')).toBeTruthy();
    expect(screen.getByText('2 collections to create')).toBeTruthy();
    expect(screen.queryByText(/environments to create/)).toBeNull();
    expect(screen.getByText('This folder is not empty')).toBeTruthy();
    expect(screen.getByText('Planned Changes (1):')).toBeTruthy();
    expect(screen.getByText('Start with empty app (backup current session)')).toBeTruthy();

    fireEvent.click(screen.getByRole('button', { name: 'Apply Changes' }));
    expect(await screen.findByText(/Previous save failed: Disk full/)).toBeTruthy();
    expect(asked).toBe(1);
    fireEvent.click(screen.getByRole('button', { name: 'Yes' }));
    await waitFor(() => expect(calls('workspace_apply')).toEqual([{ discardUnsaved: false }, { discardUnsaved: true }]));
    expect(await screen.findByText('New workspace initialized')).toBeTruthy();
  });

  it('keeps Apply off for a plan with an error and offers the start-fresh option only for a new project', async () => {
    await renderWithHost(<WorkspaceManager />, inPreview(plan({ intent: 'import', warnings: [{ level: 'error', message: 'Broken' }] })));
    expect(screen.getByText('Open Project')).toBeTruthy();
    expect((screen.getByRole('button', { name: 'Apply Changes' }) as HTMLButtonElement).disabled).toBe(true);
    expect(screen.queryByText('Start with empty app (backup current session)')).toBeNull();
  });

  it('plans for a typed folder path', async () => {
    const { calls } = await renderWithHost(
      <WorkspaceManager />,
      (state) => {
        state.workspaceIntent = { ...state.workspaceIntent, isModalOpen: true, flowState: 'select_folder', selectedIntent: 'export' };
      },
      { workspace_plan: () => null },
    );
    expect(screen.getByText('Choose where to save your collections and environments.')).toBeTruthy();
    fireEvent.change(screen.getByLabelText('Folder path'), { target: { value: '  /home/ana/api  ' } });
    fireEvent.click(screen.getByRole('button', { name: 'Use Folder' }));
    await waitFor(() => expect(calls('workspace_plan')).toEqual([{ path: '/home/ana/api' }]));
  });
});
