import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import type { Locator, Page } from '@playwright/test';
import { expect, test } from './serve_host';
import { openApp, sidebarButton } from './sidebar_pages';

const FIXTURE = fileURLToPath(new URL('./fixtures/zoo_openapi.yaml', import.meta.url));

async function openExplorer(page: Page) {
  await sidebarButton(page, 'OpenAPI').click();
  return page.getByTestId('api-explorer');
}

function importDialog(page: Page) {
  return page.getByRole('dialog', { name: 'Import OpenAPI Specification' });
}

const rows = (explorer: Locator) => explorer.getByTestId('operation-row');

async function search(page: Page, text: string) {
  await page.getByLabel('Search panel').fill(text);
}

async function shoot(page: Page, name: string) {
  await page.screenshot({ path: test.info().outputPath(`${name}.png`) });
}

async function setTheme(page: Page, dark: boolean) {
  const isDark = (await page.locator('html').getAttribute('data-theme')) === 'dark';
  // The toggle sits behind an open dialog's mask; the click goes to it directly.
  if (isDark !== dark) await page.getByTestId('theme-toggle').dispatchEvent('click');
  if (dark) await expect(page.locator('html')).toHaveAttribute('data-theme', 'dark');
  else await expect(page.locator('html')).not.toHaveAttribute('data-theme', 'dark');
}

test('a spec file imports, then its operations are searched and filtered by method and tag', async ({ page, serveHost }) => {
  await openApp(page, serveHost);
  const explorer = await openExplorer(page);
  await expect(explorer.getByText('Import an OpenAPI specification to explore and test API endpoints')).toBeVisible();
  await explorer.getByRole('button', { name: 'Import OpenAPI Spec' }).click();

  const dialog = importDialog(page);
  await expect(dialog.getByRole('button', { name: 'Import' })).toBeDisabled();
  await dialog.getByTestId('spec-file-input').setInputFiles(FIXTURE);
  await expect(dialog.getByText('Selected: zoo_openapi.yaml')).toBeVisible();
  const summary = dialog.getByTestId('spec-summary');
  await expect(summary).toContainText('Zoo API');
  await expect(summary).toContainText('v2.1.0');
  await expect(summary).toContainText('6 operations');
  await expect(summary).toContainText('http://127.0.0.1:9');
  await expect(summary).toContainText('Content types: application/json');
  await expect(summary).toContainText('1 operations require a body');
  for (const dark of [false, true]) {
    await setTheme(page, dark);
    await shoot(page, `import-dialog-${dark ? 'dark' : 'light'}`);
  }
  await setTheme(page, false);
  await dialog.getByRole('button', { name: 'Import' }).click();
  await expect(page.getByText('Imported "Zoo API" with 6 operations')).toBeVisible();
  await expect(dialog).toBeHidden();

  await expect(explorer.getByTestId('spec-title')).toHaveText('Zoo API');
  await expect(rows(explorer)).toHaveCount(6);

  // The host ranks: the path segment match comes before the summary-only ones.
  await search(page, 'keeper');
  await expect(rows(explorer)).toHaveCount(2);
  await expect(rows(explorer).first()).toContainText('/keepers');
  await search(page, 'zebra');
  await expect(explorer.getByTestId('operations-empty')).toHaveText('No operations match your search');
  await search(page, '');
  await expect(rows(explorer)).toHaveCount(6);

  await explorer.getByTestId('method-filters').getByText('POST', { exact: true }).click();
  await expect(rows(explorer)).toHaveCount(2);
  await explorer.getByRole('combobox', { name: 'Tag' }).click();
  await page.locator('.ant-select-item-option').filter({ hasText: 'keepers' }).click();
  await expect(rows(explorer)).toHaveCount(1);
  await expect(rows(explorer).first()).toContainText('Hire a keeper');

  // Keyboard: down to the row, Enter opens its details with the host's rendering.
  await explorer.getByTestId('operation-list').focus();
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  const detail = explorer.getByTestId('operation-detail');
  await expect(detail.getByTestId('preview-url')).toHaveText('{{baseUrl}}/keepers');
  await expect(detail).toContainText('Request Body (json)');
  await expect(detail).toContainText('"name": "{{name}}"');
  await expect(detail).toContainText('env: baseUrl');
  for (const dark of [false, true]) {
    await setTheme(page, dark);
    await shoot(page, `explorer-${dark ? 'dark' : 'light'}`);
  }
  await setTheme(page, false);

  await explorer.getByRole('button', { name: 'Delete spec' }).click();
  await expect(explorer.getByRole('button', { name: 'Import OpenAPI Spec' })).toBeVisible();

  // The same document again gets the same spec id but new operations: they must list.
  await explorer.getByRole('button', { name: 'Import OpenAPI Spec' }).click();
  await importDialog(page).getByTestId('spec-file-input').setInputFiles(FIXTURE);
  await expect(importDialog(page).getByTestId('spec-summary')).toContainText('6 operations');
  await importDialog(page).getByRole('button', { name: 'Import' }).click();
  await expect(importDialog(page)).toBeHidden();
  await expect(rows(explorer).first()).toBeVisible();
});

test('pasted operations go into a new collection and one of them is sent to a local server', async ({ page, serveHost, testServer }) => {
  await openApp(page, serveHost);
  const explorer = await openExplorer(page);
  await explorer.getByRole('button', { name: 'Import OpenAPI Spec' }).click();
  const dialog = importDialog(page);
  await dialog.getByRole('tab', { name: 'Paste' }).click();

  await dialog.getByRole('button', { name: 'Parse' }).click();
  await expect(dialog.getByText('Please paste spec content')).toBeVisible();
  await dialog.getByLabel('Spec text').fill('curl https://example.test/pets');
  await dialog.getByRole('button', { name: 'Parse' }).click();
  await expect(dialog.getByText('This looks like a cURL command, not an OpenAPI spec.', { exact: false })).toBeVisible();

  const text = readFileSync(FIXTURE, 'utf8').replace('http://127.0.0.1:9', testServer.origin);
  await dialog.getByLabel('Spec text').fill(text);
  await dialog.getByRole('button', { name: 'Parse' }).click();
  await expect(dialog.getByTestId('spec-summary')).toContainText('6 operations');
  await dialog.getByRole('button', { name: 'Import' }).click();
  await expect(dialog).toBeHidden();

  // Several at once: the two POST operations into a collection made in the dialog.
  await explorer.getByTestId('method-filters').getByText('POST', { exact: true }).click();
  await expect(rows(explorer)).toHaveCount(2);
  await explorer.getByRole('button', { name: 'Select multiple' }).click();
  await explorer.getByRole('button', { name: 'Select all (2)' }).click();
  await explorer.getByRole('button', { name: 'Add 2 to Collection' }).click();
  const several = page.getByRole('dialog', { name: 'Add 2 Operations to Collection' });
  await expect(several.getByText('2 operations selected')).toBeVisible();
  await several.getByRole('combobox', { name: 'Collection' }).click();
  await page.locator('.ant-select-item-option').filter({ hasText: 'New Collection' }).click();
  await several.getByLabel('New collection name').fill('Zoo');
  await several.getByRole('button', { name: 'Create' }).click();
  await expect(page.getByText('Created collection "Zoo"')).toBeVisible();
  await several.getByRole('button', { name: 'Add 2 Requests' }).click();
  await expect(page.getByText('Added 2 requests to collection')).toBeVisible();
  await expect(several).toBeHidden();
  await expect(explorer.getByTestId('multi-bar')).toBeHidden();

  // One: listed keepers, with its base URL put into the active environment.
  await explorer.getByTestId('method-filters').getByText('POST', { exact: true }).click();
  await search(page, 'list keepers');
  await expect(rows(explorer).first()).toContainText('List keepers');
  await rows(explorer).first().click();
  await explorer.getByTestId('operation-detail').getByRole('button', { name: 'Add to Collection' }).click();
  const one = page.getByRole('dialog', { name: 'Add to Collection' });
  await expect(one.getByLabel('Request Name')).toHaveValue('List keepers');
  await expect(one.getByRole('checkbox', { name: 'baseUrl' })).toBeChecked();
  // The active environment is chosen at first.
  await expect(one.getByRole('combobox', { name: 'Environment' }).locator('..').locator('..')).toContainText('Default');
  await one.getByRole('button', { name: 'Add Request' }).click();
  // The earlier add put the same variable in, so its toast may still be showing too.
  await expect(page.getByText('Added 1 variable to environment').last()).toBeVisible();
  await expect(page.getByText('Request added to collection')).toBeVisible();
  // The toast of this add; an earlier add's toast may still be showing its own "Open".
  await page.locator('.ant-message-notice').filter({ hasText: 'Request added to collection' }).getByRole('button', { name: 'Open', exact: true }).click();

  await expect(page.getByTestId('sidebar').locator('.sidebar-body')).toContainText('List keepers');
  await expect(page.getByLabel('URL', { exact: true })).toHaveValue('{{baseUrl}}/keepers');
  await page.getByTestId('send-button').click();
  await expect(page.getByTestId('response-status')).toHaveText('200');
  await expect(page.getByTestId('json-tree')).toContainText('"path": "/keepers"');
});
