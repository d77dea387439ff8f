import type { Page } from '@playwright/test';
import { expect, test } from './serve_host';
import { openApp, sendTo, sidebarButton } from './sidebar_pages';

async function pick(page: Page, label: string, text: string) {
  await page.getByRole('combobox', { name: label }).click();
  await page.locator('.ant-select-item-option').filter({ hasText: text }).first().click();
}

test('two responses from history are compared: summary, changed paths, diff, headers', async ({ page, serveHost, testServer }) => {
  await openApp(page, serveHost);
  await sendTo(page, `${testServer.origin}/one?v=1`);
  await sendTo(page, `${testServer.origin}/two?v=2`);
  await sidebarButton(page, 'History').click();
  const newest = page.getByTestId('history-row').first();
  await newest.getByRole('button', { name: 'More' }).click();
  await page.getByRole('menuitem', { name: 'Compare Response' }).click();

  const dialog = page.getByRole('dialog', { name: 'Compare Responses' });
  await expect(dialog.getByText('Select two responses to compare')).toBeVisible();
  await pick(page, 'Compare To', '/one');

  await expect(dialog.getByText('Responses have differences')).toBeVisible();
  const paths = dialog.getByRole('list', { name: 'Changed paths' });
  await expect(paths.getByText('$.path', { exact: true })).toBeVisible();
  await expect(paths.getByText('$.query.v', { exact: true })).toBeVisible();
  await expect(paths.getByText('"/two" → "/one"')).toBeVisible();

  await dialog.getByRole('tab', { name: 'Diff' }).click();
  const diff = dialog.getByTestId('compare-diff');
  await expect(diff).toContainText('"/two"');
  await expect(diff).toContainText('"/one"');
  await dialog.getByText('Unified').click();
  await expect(diff).toContainText('"/one"');

  await dialog.getByRole('tab', { name: 'Headers' }).click();
  await expect(dialog.getByRole('cell', { name: 'x-test-server' })).toBeVisible();

  // Swapped, the baseline is now the older response.
  await dialog.getByRole('button', { name: 'Swap baseline and compare-to' }).click();
  await dialog.getByRole('tab', { name: 'Summary' }).click();
  await expect(dialog.getByText('"/one" → "/two"')).toBeVisible();
});

test('the displayed response compared with the newest history entry is identical', async ({ page, serveHost, testServer }) => {
  await openApp(page, serveHost);
  await sendTo(page, `${testServer.origin}/same`);
  await page.getByRole('button', { name: 'More actions' }).click();
  await page.getByRole('menuitem', { name: 'Compare' }).click();
  const dialog = page.getByRole('dialog', { name: 'Compare Responses' });
  await expect(dialog.getByText('Responses are identical')).toBeVisible();
  await expect(dialog.getByText('Current Response')).toBeVisible();
});
