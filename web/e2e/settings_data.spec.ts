import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import type { Locator, Page } from '@playwright/test';
import { expect, invokeHost, test, type ServeHost } from './serve_host';
import { downloadedText, openApp } from './sidebar_pages';

interface AppStateShape {
  collection: { collections: unknown[] };
  environment: { environments: unknown[] };
  history: { entries: unknown[] };
  ui: { editorFontSize: number; theme: string; globalRequestSettings: { followRedirects: boolean } };
  responseBodyCache: { enabled: boolean; cacheOrder: string[] };
  workspaceIntent: { flowState: string };
}

async function hostState(host: ServeHost): Promise<AppStateShape> {
  const snapshot = (await invokeHost(host, 'store_snapshot', {})) as { state: AppStateShape };
  return snapshot.state;
}

function dispatch(host: ServeHost, type: string, payload: unknown = null) {
  return invokeHost(host, 'dispatch', { action: { type, payload } });
}

/** A server whose `/hop` answers with a redirect to `/landed`, which answers 200. */
async function startRedirectServer(): Promise<{ origin: string; server: Server }> {
  const server = createServer((req, res) => {
    if (req.url === '/hop') {
      res.writeHead(302, { Location: '/landed' });
      res.end();
      return;
    }
    res.writeHead(200, { 'Content-Type': 'application/json' });
    res.end(JSON.stringify({ path: req.url, landed: true }));
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { origin: `http://127.0.0.1:${(server.address() as AddressInfo).port}`, server };
}

async function send(page: Page, url: string, status: string) {
  const input = page.getByLabel('URL', { exact: true });
  await input.fill(url);
  await input.press('Tab');
  await page.getByTestId('send-button').click();
  await expect(page.getByTestId('response-status')).toHaveText(status);
}

async function openSettings(page: Page, tab: string): Promise<Locator> {
  const dialog = page.getByRole('dialog', { name: 'Settings' });
  if (!(await dialog.isVisible())) {
    await page.getByRole('button', { name: 'Settings', exact: true }).first().click();
    await expect(dialog).toBeVisible();
  }
  await dialog.getByRole('tab', { name: tab, exact: true }).click();
  return dialog;
}

async function closeSettings(page: Page) {
  const dialog = page.getByRole('dialog', { name: 'Settings' });
  await dialog.getByRole('button', { name: 'Close', exact: true }).last().click();
  await expect(dialog).toBeHidden();
}

/** Confirms the newest confirmation dialog with its button. */
async function confirm(page: Page, title: string, button: string) {
  const box = page.getByRole('dialog').filter({ hasText: title });
  await box.getByRole('button', { name: button, exact: true }).click();
  await expect(box).toBeHidden();
}

test('each settings tab changes what it says it changes', async ({ page, serveHost }) => {
  test.setTimeout(180_000);
  const redirects = await startRedirectServer();
  try {
    await openApp(page, serveHost);

    let dialog = await openSettings(page, 'About');
    await expect(dialog.getByText('The API client that respects your data and workflow.')).toBeVisible();

    dialog = await openSettings(page, 'Appearance');
    await dialog.getByText('Dark', { exact: true }).click();
    await expect(page.locator('html')).toHaveAttribute('data-theme', 'dark');
    await dialog.getByText('Light', { exact: true }).click();
    await expect(page.locator('html')).not.toHaveAttribute('data-theme', 'dark');
    await dialog.getByText('Large', { exact: true }).click();
    await expect.poll(async () => (await hostState(serveHost)).ui.editorFontSize).toBe(16);
    await expect
      .poll(() => page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--editor-font-size')))
      .toBe('16px');
    await dialog.getByRole('slider').focus();
    await page.keyboard.press('ArrowLeft');
    await expect(page.locator('nav.app-sidebar')).toHaveCSS('width', '290px');

    // The defaults reach the next send: without following, the redirect itself is the answer.
    dialog = await openSettings(page, 'General');
    const follow = dialog.getByRole('switch', { name: 'Follow Redirects' });
    if ((await follow.getAttribute('aria-checked')) !== 'true') await follow.click();
    await expect(dialog.getByLabel('Max Redirects')).toBeVisible();
    await closeSettings(page);
    await send(page, `${redirects.origin}/hop`, '200');
    dialog = await openSettings(page, 'General');
    await follow.click();
    await expect(follow).toHaveAttribute('aria-checked', 'false');
    await expect(dialog.getByLabel('Max Redirects')).toBeHidden();
    await closeSettings(page);
    await send(page, `${redirects.origin}/hop`, '302');

    dialog = await openSettings(page, 'General');
    await dialog.getByRole('switch', { name: 'SSL Certificate Validation' }).click();
    await expect(dialog.getByText('Disabling SSL validation is insecure. Only use for local development.')).toBeVisible();
    await dialog.getByRole('button', { name: 'Reset to Defaults' }).click();
    await expect(dialog.getByText('Security Warning')).toBeHidden();

    // The cache switch: off empties the cache and the next send caches nothing.
    dialog = await openSettings(page, 'Storage');
    const count = dialog.getByTestId('cache-count');
    await expect(count).not.toHaveText(/^0 responses/);
    await dialog.getByRole('switch', { name: 'Cache Response Bodies' }).click();
    await expect(count).toHaveText(/^0 responses cached/);
    await expect(dialog.getByRole('combobox', { name: 'Max Cached Bodies' })).toBeHidden();
    await closeSettings(page);
    await send(page, `${redirects.origin}/landed`, '200');
    expect((await hostState(serveHost)).responseBodyCache.cacheOrder).toEqual([]);
    dialog = await openSettings(page, 'Storage');
    await dialog.getByRole('switch', { name: 'Cache Response Bodies' }).click();
    await expect(dialog.getByRole('combobox', { name: 'Max Cached Bodies' })).toBeVisible();
    await expect(dialog.getByTestId('data-location')).toHaveText(serveHost.dataDir);

    // The Data tab hands over to the workspace manager and gets out of its way.
    dialog = await openSettings(page, 'Data');
    await expect(dialog.getByText('No workspace linked.', { exact: false })).toBeVisible();
    await dialog.getByRole('button', { name: 'Open Workspace Manager' }).click();
    await expect(dialog).toBeHidden();
    await expect.poll(async () => (await hostState(serveHost)).workspaceIntent.flowState).not.toBe('idle');
  } finally {
    redirects.server.close();
  }
});

test('backup, clear all and restore bring back the same data; clearing history keeps collections', async ({
  page,
  serveHost,
  testServer,
}) => {
  test.setTimeout(180_000);
  await dispatch(serveHost, 'collection/addCollection', { name: 'Shop' });
  const seeded = await hostState(serveHost);
  const shopId = (seeded.collection.collections[0] as { id: string }).id;
  await dispatch(serveHost, 'collection/addRequest', {
    collectionId: shopId,
    name: 'Orders',
    request: { id: 'orders', method: 'GET', url: `${testServer.origin}/orders`, headers: [], params: [], pathParams: [], bodyType: 'none', body: { json: '{}', formData: [], urlencoded: [], raw: '', binaryPath: '' }, auth: { type: 'none' } },
  });
  await dispatch(serveHost, 'environment/addEnvironment', { name: 'Staging' });
  await openApp(page, serveHost);
  await send(page, `${testServer.origin}/one`, '200');
  await send(page, `${testServer.origin}/two`, '200');
  const before = await hostState(serveHost);
  expect(before.history.entries).toHaveLength(2);

  let dialog = await openSettings(page, 'Data');
  await expect(dialog.getByText('Requests')).toBeVisible();
  await expect(dialog.locator('.ant-statistic').filter({ hasText: 'Requests' })).toContainText('1');

  dialog = await openSettings(page, 'Storage');
  const backup = await downloadedText(page, () => dialog.getByRole('button', { name: 'Backup' }).click());
  expect(backup.name).toMatch(/^vorlent-backup-.*\.json$/);

  await dialog.getByRole('button', { name: 'Clear All Data' }).click();
  await confirm(page, 'Clear all data?', 'Clear All Data');
  await expect(page.getByText(/^All data cleared\. A copy was kept in /).last()).toBeVisible();
  await expect.poll(async () => (await hostState(serveHost)).collection.collections.length).toBe(0);
  expect((await hostState(serveHost)).history.entries).toHaveLength(0);

  await dialog.getByTestId('restore-file').setInputFiles(backup.path);
  await expect(page.getByRole('dialog').filter({ hasText: 'Restore this backup?' })).toContainText(
    '1 collection with 1 request, 1 environment and 2 history entries',
  );
  await confirm(page, 'Restore this backup?', 'Restore');
  await expect(page.getByText(/^Backup restored\. Your previous data was kept in /).last()).toBeVisible();
  const after = await hostState(serveHost);
  expect(after.collection.collections).toEqual(before.collection.collections);
  expect(after.environment.environments).toEqual(before.environment.environments);
  expect(after.history.entries).toEqual(before.history.entries);

  await dialog.getByRole('button', { name: 'Clear History Only' }).click();
  await confirm(page, 'Clear the history?', 'Clear History');
  await expect.poll(async () => (await hostState(serveHost)).history.entries.length).toBe(0);
  expect((await hostState(serveHost)).collection.collections).toEqual(before.collection.collections);

  // A file that is not a backup is refused before anything is asked or replaced.
  await dialog.getByTestId('restore-file').setInputFiles({
    name: 'notes.json',
    mimeType: 'application/json',
    buffer: Buffer.from('{"hello": "world"}'),
  });
  await expect(page.getByText('This backup cannot be restored: This file is not a Vorlent backup').last()).toBeVisible();
  expect((await hostState(serveHost)).collection.collections).toEqual(before.collection.collections);
});

test('the help dialog finds answers and shows the way to the tour, documentation and diagnostics', async ({
  page,
  serveHost,
}) => {
  await openApp(page, serveHost);
  await page.getByRole('button', { name: 'Help', exact: true }).first().click();
  const dialog = page.getByRole('dialog', { name: 'Help' });
  const search = dialog.getByLabel('Search help');
  await expect(search).toBeFocused();
  await expect(dialog.getByText('View Full Documentation')).toBeVisible();
  await search.fill('braces');
  await expect(dialog.locator('.ant-collapse-item')).toHaveCount(1);
  await expect(dialog.getByText('How do I use variables in requests?')).toBeVisible();
  await expect(dialog.getByText('View Full Documentation')).toBeHidden();
  await search.fill('websocket');
  await expect(dialog.getByText('No results for "websocket"')).toBeVisible();
  await search.fill('');
  await dialog.getByText('Run Diagnostics').click();
  await expect(dialog.getByText("Click 'Run Tests' to check enterprise network compatibility")).toBeVisible();
  await expect(dialog.getByText('Hide Diagnostics')).toBeVisible();
});

// Every tab and the help dialog, light and dark, for looking at.
test('settings tabs and help render in both themes', async ({ page, serveHost }) => {
  test.setTimeout(180_000);
  await openApp(page, serveHost);
  for (const theme of ['light', 'dark'] as const) {
    await dispatch(serveHost, 'ui/setTheme', theme);
    if (theme === 'dark') await expect(page.locator('html')).toHaveAttribute('data-theme', 'dark');
    else await expect(page.locator('html')).not.toHaveAttribute('data-theme', 'dark');
    for (const tab of ['About', 'Appearance', 'General', 'Storage', 'Data']) {
      const dialog = await openSettings(page, tab);
      await expect(dialog.getByRole('tab', { name: tab, exact: true })).toHaveAttribute('aria-selected', 'true');
      await page.screenshot({ path: test.info().outputPath(`settings-${tab.toLowerCase()}-${theme}.png`) });
    }
    await closeSettings(page);
    await page.getByRole('button', { name: 'Help', exact: true }).first().click();
    const help = page.getByRole('dialog', { name: 'Help' });
    await expect(help.getByText('Quick Tips')).toBeVisible();
    await page.screenshot({ path: test.info().outputPath(`help-${theme}.png`) });
    await help.getByText('Run Diagnostics').click();
    await page.screenshot({ path: test.info().outputPath(`help-diagnostics-${theme}.png`) });
    // The dialog keeps its state while mounted: leave it as it was found.
    await help.getByText('Hide Diagnostics').click();
    await help.getByRole('button', { name: 'Close' }).click();
    await expect(help).toBeHidden();
  }
});

test('a session backup kept by a fresh start comes back from the Data tab', async ({ page, serveHost }) => {
  await dispatch(serveHost, 'workspaceIntent/addSessionBackup', {
    id: 'backup-1',
    createdAt: Date.UTC(2026, 11, 1, 9, 30),
    reason: 'New Project',
    collections: [{ id: 'kept', name: 'Kept Before', items: [] }],
    environments: [],
  });
  await openApp(page, serveHost);
  const dialog = await openSettings(page, 'Data');
  const backup = dialog.getByTestId('session-backup');
  await expect(backup).toContainText('New Project');
  await page.screenshot({ path: test.info().outputPath('settings-data-session-backups.png') });
  await backup.getByRole('button', { name: 'Restore' }).click();
  await page.getByRole('tooltip').getByRole('button', { name: 'Restore', exact: true }).click();
  await expect(page.getByText('Restored 1 collection(s) and 0 environment(s) from the session backup')).toBeVisible();
  await expect.poll(async () => (await hostState(serveHost)).collection.collections.map((c) => (c as { name: string }).name)).toEqual(['Kept Before']);
});
