import { expect, invokeHost, test, type ServeHost } from './serve_host';
import { saveManyRequests } from './many_requests';
import { openApp, sidebarButton } from './sidebar_pages';

/** A collection "Runs" of three requests in two folders, the middle one answered with a 404. */
async function saveCollection(host: ServeHost, origin: string) {
  const snapshot = (await invokeHost(host, 'store_snapshot', {})) as { state: { request: Record<string, unknown> } };
  const request = (id: string, path: string) => ({
    id,
    name: `Get ${path}`,
    request: { ...snapshot.state.request, id: `spec-${id}`, method: 'GET', url: `${origin}${path}` },
  });
  await invokeHost(host, 'dispatch', {
    action: {
      type: 'collection/importCollection',
      payload: {
        id: 'runs',
        name: 'Runs',
        items: [
          { id: 'first', name: 'First', items: [request('a', '/alpha'), request('b', '/missing')] },
          { id: 'second', name: 'Second', items: [request('c', '/gamma')] },
        ],
      },
    },
  });
}

test('a collection runs from its card: progress, per-request results, the notice and history', async ({ page, serveHost, testServer }) => {
  await saveCollection(serveHost, testServer.origin);
  await openApp(page, serveHost);
  await sidebarButton(page, 'Collections').click();
  await page.getByRole('treeitem', { name: 'Runs', exact: true }).getByRole('button', { name: 'Run Collection' }).click();

  const dialog = page.getByRole('dialog', { name: 'Run Collection: Runs' });
  await expect(dialog.getByText('Total requests: 3')).toBeVisible();
  await dialog.getByLabel('Delay (seconds)').fill('1');
  await expect(dialog.getByRole('switch', { name: 'Run requests in parallel' })).toBeDisabled();
  await expect(dialog.getByText('(Disabled when delay is set)')).toBeVisible();
  await dialog.getByLabel('Delay (seconds)').fill('0');
  await dialog.getByRole('button', { name: 'Run Collection' }).click();

  await expect(page.getByText('Collection run completed with 1 failed requests out of 3.')).toBeVisible();
  await expect(dialog.getByText('Some Tests Failed')).toBeVisible();
  await expect(dialog.getByText('Completed 2 of 3 requests')).toBeVisible();
  const results = dialog.getByTestId('run-result');
  await expect(results).toHaveCount(3);
  await expect(results.nth(0)).toContainText('Get /alpha');
  await expect(results.nth(1)).toContainText('FAILED');
  await expect(results.nth(2)).toContainText('Get /gamma');

  // "Run Again" runs once more with the same choices.
  await dialog.getByRole('button', { name: 'Run Again' }).click();
  const historyLength = async () =>
    ((await invokeHost(serveHost, 'store_snapshot', {})) as { state: { history: { entries: unknown[] } } }).state.history.entries.length;
  await expect.poll(historyLength).toBe(6);
  await expect(dialog.getByText('Completed 2 of 3 requests')).toBeVisible();
  await dialog.locator('.ant-modal-footer').getByRole('button', { name: 'Close' }).click();

  await sidebarButton(page, 'History').click();
  await expect(page.getByTestId('history-row')).toHaveCount(6);
});

test('the collection menu opens the runner and stop on first error skips the rest', async ({ page, serveHost, testServer }) => {
  await saveCollection(serveHost, testServer.origin);
  await openApp(page, serveHost);
  await sidebarButton(page, 'Collections').click();
  await page.getByRole('button', { name: 'Actions for Runs' }).click();
  await page.getByRole('menuitem', { name: 'Run Collection' }).click();
  const dialog = page.getByRole('dialog', { name: 'Run Collection: Runs' });
  await dialog.getByRole('switch', { name: 'Stop on first error' }).click();
  await dialog.getByLabel('Iterations').fill('2');
  await dialog.getByRole('button', { name: 'Run Collection' }).click();
  await expect(page.getByText('Collection run completed with 1 failed requests out of 6 across 2 iteration(s).')).toBeVisible();
  await expect(dialog.getByTestId('run-result').nth(2)).toContainText('SKIPPED');
});

test('a run of a thousand requests lists its results as a list that draws only what is in view', async ({ page, serveHost, testServer }) => {
  await saveManyRequests(serveHost, `${testServer.origin}/alpha`, 1000);
  await openApp(page, serveHost);
  await sidebarButton(page, 'Collections').click();
  await page.getByRole('treeitem', { name: 'Many', exact: true }).getByRole('button', { name: 'Run Collection' }).click();
  const dialog = page.getByRole('dialog', { name: 'Run Collection: Many' });
  await dialog.getByRole('switch', { name: 'Run requests in parallel' }).click();
  await dialog.getByRole('button', { name: 'Run Collection' }).click();

  await expect(dialog.getByText('Completed 1000 of 1000 requests')).toBeVisible({ timeout: 60_000 });
  const drawn = await dialog.getByTestId('run-result').count();
  expect(drawn).toBeGreaterThan(5);
  expect(drawn).toBeLessThan(100);
  await dialog.locator('.run-results-scroll').evaluate((list) => list.scrollTo(0, list.scrollHeight));
  await expect(dialog.getByTestId('run-result').last()).toBeVisible();
  await expect(dialog.locator('[data-index="999"]')).toBeVisible();
});
