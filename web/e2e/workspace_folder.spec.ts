import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from '@playwright/test';
import { expect, invokeHost, startHost, stopHost, test, type ServeHost } from './serve_host';
import { openApp, sidebarButton } from './sidebar_pages';

interface Snapshot {
  state: { request: Record<string, unknown>; collection: { collections: Array<{ id: string; name: string; items: Array<{ id: string }> }> } };
}

interface Seeded {
  base: Record<string, unknown>;
  collectionId: string;
  requestId: string;
}

/** A collection "Orders" holding one request, put into the store as an import would (which gives new ids). */
async function seedCollection(host: ServeHost, url: string): Promise<Seeded> {
  const before = (await invokeHost(host, 'store_snapshot', {})) as Snapshot;
  await invokeHost(host, 'dispatch', {
    action: {
      type: 'collection/importCollection',
      payload: { id: 'orders', name: 'Orders', items: [{ id: 'list', name: 'List orders', request: { ...before.state.request, id: 'spec-list', method: 'GET', url } }] },
    },
  });
  const after = (await invokeHost(host, 'store_snapshot', {})) as Snapshot;
  const orders = after.state.collection.collections.find((c) => c.name === 'Orders')!;
  return { base: before.state.request, collectionId: orders.id, requestId: orders.items[0]!.id };
}

async function changeUrl(host: ServeHost, seeded: Seeded, url: string) {
  await invokeHost(host, 'dispatch', {
    action: {
      type: 'collection/updateRequest',
      payload: { collectionId: seeded.collectionId, requestId: seeded.requestId, name: 'List orders', request: { ...seeded.base, id: 'spec-list', method: 'GET', url } },
    },
  });
}

/** The one file under `dir` whose name starts with `prefix`, searched below every sub-folder. */
function findFile(dir: string, name: string): string | null {
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) {
      const found = findFile(path, name);
      if (found != null) return found;
    } else if (entry.name === name) return path;
  }
  return null;
}

const statusButton = (page: Page) => page.getByTestId('workspace-status');
const treeItem = (page: Page, name: string) => page.getByRole('treeitem', { name, exact: true });
const newestToast = (page: Page) => page.locator('.ant-message-notice').last();

/** What focusing the window does, repeated until `check` holds (focus syncs are spaced out). */
async function focusUntil(page: Page, check: () => Promise<void>) {
  await expect(async () => {
    await page.evaluate(() => window.dispatchEvent(new Event('focus')));
    await check();
  }).toPass({ timeout: 20_000, intervals: [300, 600, 1200] });
}

test.describe('the workspace folder', () => {
  // Each test waits for autosave and focus reloads more than once; on a loaded machine that
  // alone comes near the default budget.
  test.describe.configure({ timeout: 180_000 });
  let folder = '';
  test.beforeEach(() => {
    folder = mkdtempSync(join(tmpdir(), 'vorlent-workspace-e2e-'));
  });
  test.afterEach(() => rmSync(folder, { recursive: true, force: true }));

  test('linked through the manager, edits reach the folder and the folder reaches the app', async ({ page, serveHost, testServer }) => {
    const seeded = await seedCollection(serveHost, `${testServer.origin}/first`);
    await openApp(page, serveHost);
    await sidebarButton(page, 'Collections').click();
    await expect(treeItem(page, 'Orders')).toBeVisible();

    await expect(statusButton(page)).toContainText('Saved locally');
    await statusButton(page).click();
    await page.getByRole('menuitem', { name: 'Open Workspace Manager' }).click();
    const manager = page.getByRole('dialog', { name: 'Workspace Manager' });
    await expect(manager.getByText('What would you like to do with your workspace?')).toBeVisible();
    await manager.getByRole('button', { name: 'Save to Folder' }).click();

    const saving = page.getByRole('dialog', { name: 'Save to Folder' });
    await saving.getByLabel('Folder path').fill(folder);
    await saving.getByRole('button', { name: 'Use Folder' }).click();
    await expect(saving.getByText(/^Planned Changes \(\d+\):$/)).toBeVisible();
    await expect(saving.getByText('vorlent-workspace/collections/orders')).toBeVisible();
    await saving.getByRole('button', { name: 'Apply Changes' }).click();
    await expect(saving.getByText('Workspace Ready!')).toBeVisible();
    await expect(newestToast(page)).toHaveText(/^Exported 1 collections and \d+ environments$/);
    await saving.getByRole('button', { name: 'Done' }).click();
    await expect(saving).toBeHidden();

    const root = join(folder, 'vorlent-workspace');
    await expect(statusButton(page)).toContainText('vorlent-workspace');
    const requestFile = findFile(root, 'list-orders.json');
    expect(requestFile).not.toBeNull();
    expect(readFileSync(requestFile!, 'utf8')).toContain(`${testServer.origin}/first`);

    // An edit is written by autosave a little later.
    await changeUrl(serveHost, seeded, `${testServer.origin}/second`);
    await expect.poll(() => readFileSync(requestFile!, 'utf8'), { timeout: 15_000 }).toContain(`${testServer.origin}/second`);
    await expect(statusButton(page)).not.toContainText('(unsaved)');

    // A change made on disk shows once the window is focused again.
    const meta = findFile(root, '_collection.json')!;
    writeFileSync(meta, readFileSync(meta, 'utf8').replace('"name": "Orders"', '"name": "Orders from disk"'));
    await focusUntil(page, () => expect(treeItem(page, 'Orders from disk')).toBeVisible({ timeout: 500 }));

    await statusButton(page).click();
    await page.getByRole('menuitem', { name: 'Unlink Workspace' }).click();
    await expect(newestToast(page)).toHaveText('Unlinked from workspace');
    await expect(statusButton(page)).toContainText('Saved locally');
  });

  test('two running copies on one folder pick up each other\'s edits without losing their own', async ({ page, context, serveHost, testServer }) => {
    const seeded = await seedCollection(serveHost, `${testServer.origin}/a`);
    await invokeHost(serveHost, 'dispatch', { action: { type: 'workspaceIntent/openModal' } });
    await invokeHost(serveHost, 'dispatch', { action: { type: 'workspaceIntent/selectIntent', payload: 'export' } });
    await invokeHost(serveHost, 'workspace_plan', { path: folder });
    expect(await invokeHost(serveHost, 'workspace_apply', {})).toMatchObject({ outcome: 'done' });
    await invokeHost(serveHost, 'dispatch', { action: { type: 'workspaceIntent/closeModal' } });
    const root = join(folder, 'vorlent-workspace');

    const dataDir = mkdtempSync(join(tmpdir(), 'vorlent-e2e-second-'));
    const second = await startHost(process.env.VORLENT_BIN!, dataDir);
    try {
      const other: ServeHost = { ...second.host, restart: () => Promise.reject(new Error('not needed')) };
      await invokeHost(other, 'dispatch', { action: { type: 'ui/setHasSeenWelcome', payload: true } });
      expect(await invokeHost(other, 'workspace_link', { path: root })).toMatchObject({ success: true });
      // The second copy keeps its edit unsaved while the first one's arrives.
      await invokeHost(other, 'workspace_set_autosave', { enabled: false });

      await openApp(page, serveHost);
      const otherPage = await context.newPage();
      await openApp(otherPage, other);
      for (const p of [page, otherPage]) {
        await sidebarButton(p, 'Collections').click();
        await expect(treeItem(p, 'Orders')).toBeVisible();
      }

      await invokeHost(other, 'dispatch', { action: { type: 'collection/addCollection', payload: { name: 'Drafts' } } });
      await expect(treeItem(otherPage, 'Drafts')).toBeVisible();
      await expect(statusButton(otherPage)).toContainText('(unsaved)');

      await invokeHost(serveHost, 'dispatch', { action: { type: 'collection/updateCollection', payload: { id: seeded.collectionId, name: 'Orders v2' } } });
      await expect.poll(() => readFileSync(findFile(root, '_collection.json')!, 'utf8'), { timeout: 15_000 }).toContain('Orders v2');

      await focusUntil(otherPage, () => expect(treeItem(otherPage, 'Orders v2')).toBeVisible({ timeout: 500 }));
      await expect(treeItem(otherPage, 'Drafts')).toBeVisible();

      await statusButton(otherPage).click();
      await otherPage.getByRole('menuitem', { name: 'Save Changes' }).click();
      await expect(newestToast(otherPage)).toHaveText('Saved to workspace');

      await focusUntil(page, () => expect(treeItem(page, 'Drafts')).toBeVisible({ timeout: 500 }));
      await expect(treeItem(page, 'Orders v2')).toBeVisible();
    } finally {
      await stopHost(second.child);
      rmSync(dataDir, { recursive: true, force: true });
    }
  });
});
