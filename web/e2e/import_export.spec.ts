import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from '@playwright/test';
import { expect, test } from './serve_host';
import { postmanCollection } from './big_collection';
import { downloadedText, openApp, sidebarButton } from './sidebar_pages';

function writeTemp(name: string, text: string): string {
  const file = join(mkdtempSync(join(tmpdir(), 'vorlent-import-')), name);
  writeFileSync(file, text);
  return file;
}

const SHOP = {
  version: '1.0',
  type: 'kestrine_collection',
  id: 'shop-source',
  name: 'Shop',
  items: [
    { id: 'r1', type: 'request', name: 'List orders', request: { id: 'q1', method: 'GET', url: 'http://127.0.0.1:9/orders', headers: [], params: [], bodyType: 'none', body: { json: '{}', formData: [], urlencoded: [], raw: '', binaryPath: '' }, auth: { type: 'none' } } },
  ],
  metadata: { exported: '2026-01-01T00:00:00.000Z' },
};

async function openImport(page: Page) {
  await sidebarButton(page, 'Import').click();
  return page.getByRole('dialog', { name: 'Import' });
}

async function importFile(page: Page, file: string) {
  const dialog = await openImport(page);
  await dialog.getByTestId('collection-file').locator('input[type=file]').setInputFiles(file);
  return dialog;
}

const collectionNames = (page: Page) => page.getByTestId('sidebar').locator('.sidebar-body');

test('a native collection file is added, exported, updated by id and added again as a copy', async ({ page, serveHost }) => {
  await openApp(page, serveHost);
  let dialog = await importFile(page, writeTemp('shop.json', JSON.stringify(SHOP)));
  await expect(dialog.getByText('Import Successful')).toBeVisible();
  await expect(dialog.getByText('Format detected: Vorlent')).toBeVisible();
  await expect(page.getByText('Collection "Shop" imported successfully')).toBeVisible();
  await expect(dialog).toBeHidden();
  await expect(collectionNames(page)).toContainText('Shop');

  await sidebarButton(page, 'Export').click();
  const exportDialog = page.getByRole('dialog', { name: 'Export' });
  await exportDialog.getByRole('combobox', { name: 'Choose collection to export' }).click();
  await page.locator('.ant-select-item-option').filter({ hasText: 'Shop' }).click();
  const exported = await downloadedText(page, () => exportDialog.getByRole('button', { name: 'Export' }).click());
  expect(exported.name).toBe('Shop_pellax.json');
  expect(JSON.parse(exported.text)).toMatchObject({ type: 'kestrine_collection', name: 'Shop' });
  await expect(exportDialog).toBeHidden();

  dialog = await importFile(page, exported.path);
  const choice = page.locator('.ant-modal', { hasText: 'Add as new copy' });
  await expect(choice.getByText('This collection matches an existing one by ID.')).toBeVisible();
  await choice.getByRole('button', { name: 'Update "Shop"' }).click();
  await expect(page.getByText('Collection "Shop" updated successfully')).toBeVisible();
  await expect(dialog).toBeHidden();

  dialog = await importFile(page, exported.path);
  await choice.getByRole('button', { name: 'Add as new copy' }).click();
  await expect(dialog.getByText('Import Successful')).toBeVisible();
  await expect(dialog).toBeHidden();
  await expect(collectionNames(page)).toContainText('Shop (1)');
});

test('a file of no known format is refused and the dialog stays open', async ({ page, serveHost }) => {
  await openApp(page, serveHost);
  const dialog = await importFile(page, writeTemp('notes.txt', 'just some words'));
  await expect(dialog.getByText('Import Error')).toBeVisible();
  await expect(dialog.getByText('Unknown file format. Supported formats: Postman Collection (JSON) or Vorlent Collection (JSON).')).toBeVisible();
});

test('a Postman collection of 5,000 requests imports with progress shown', async ({ page, serveHost }) => {
  await openApp(page, serveHost);
  const file = writeTemp('big.postman_collection.json', postmanCollection(5000));
  const dialog = await openImport(page);
  // The progress may come and go between two polls: a watcher in the page notes that it showed.
  await page.evaluate(() => {
    const seen = new MutationObserver(() => {
      if (document.querySelector('[data-testid="import-progress"]') != null) {
        (window as unknown as { sawProgress: boolean }).sawProgress = true;
        seen.disconnect();
      }
    });
    seen.observe(document.body, { childList: true, subtree: true });
  });
  const started = Date.now();
  await dialog.getByTestId('collection-file').locator('input[type=file]').setInputFiles(file);
  await expect(dialog.getByText('Import Successful')).toBeVisible({ timeout: 30_000 });
  const elapsed = Date.now() - started;
  test.info().annotations.push({ type: 'import-5000-ms', description: String(elapsed) });
  console.log(`5,000-request Postman import: ${elapsed} ms`);
  expect(await page.evaluate(() => (window as unknown as { sawProgress?: boolean }).sawProgress)).toBe(true);
  await expect(page.getByText('Collection "Big" imported successfully')).toBeVisible();
});
