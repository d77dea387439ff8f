import { copyFileSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from '@playwright/test';
import { expect, test } from './serve_host';
import { createEnvironment, downloadedText, openApp, sidebarButton } from './sidebar_pages';

const SECRET = 'tok-e2e-5c1d9b7a';

async function addVariable(page: Page, name: string, value: string) {
  await page.getByTestId('variables-tab').getByRole('button', { name: 'Add Variable' }).click();
  const dialog = page.getByRole('dialog', { name: 'Add Variable' });
  await dialog.getByLabel('Variable Name').fill(name);
  await dialog.getByLabel('Variable Value').fill(value);
  await dialog.getByRole('button', { name: 'Add' }).click();
  await expect(dialog).toBeHidden();
}

/** Makes the card named `name` active and opens the Variables tab. */
async function showVariablesOf(page: Page, name: string) {
  await page.getByRole('tab', { name: 'Environments' }).click();
  await page.getByTestId('environment-card').filter({ hasText: name }).click();
  await expect(page.getByTestId('environment-card').filter({ hasText: name }).getByRole('button', { name: 'Active' })).toBeVisible();
  await page.getByRole('tab', { name: 'Variables' }).click();
  await expect(page.getByText(`${name} Variables`)).toBeVisible();
}

const row = (page: Page, name: string) => page.getByTestId('variables-table').locator('tr', { hasText: name });

test('a secret and a base address from an environment reach the server, and the secret is never shown', async ({
  page,
  serveHost,
  testServer,
}) => {
  await openApp(page, serveHost);
  await sidebarButton(page, 'Environments').click();
  await createEnvironment(page, 'Local', [['base_url', testServer.origin]]);
  await showVariablesOf(page, 'Local');
  await addVariable(page, 'api_token', SECRET);

  await expect(row(page, 'api_token')).toContainText('\u2022'.repeat(8));
  await expect(row(page, 'api_token').getByLabel('Secret variable')).toBeVisible();
  await expect(row(page, 'base_url')).toContainText(testServer.origin);
  expect(await page.locator('body').innerText()).not.toContain(SECRET);

  const url = page.getByLabel('URL', { exact: true });
  await url.fill('{{base_url}}/echo');
  await url.press('Tab');
  await page.getByRole('tab', { name: /Headers/ }).first().click();
  await page.getByRole('button', { name: 'Add Header' }).click();
  const headers = page.getByTestId('headers-table');
  await headers.getByLabel('Key 1').fill('X-Trace');
  await headers.getByLabel('Value 1').fill('{{api_token}}');
  await page.getByTestId('send-button').click();

  await expect(page.getByTestId('response-status')).toHaveText('200');
  const tree = page.getByTestId('json-tree');
  await expect(tree).toContainText('"path": "/echo"');
  await expect(tree).toContainText(`"x-trace": "${SECRET}"`);
});

test('.env export and import round trip, skipping and then overwriting', async ({ page, serveHost }) => {
  await openApp(page, serveHost);
  await sidebarButton(page, 'Environments').click();
  await createEnvironment(page, 'QA Server', [
    ['base_url', 'http://127.0.0.1:9/qa'],
    ['greeting', 'hello world'],
  ]);
  await showVariablesOf(page, 'QA Server');

  const saved = await downloadedText(page, async () => {
    await page.getByRole('button', { name: 'Export .env' }).click();
    await expect(page.getByText(/Exported 2 variables to/)).toBeVisible();
  });
  expect(saved.name).toBe('qa_server.env');
  expect(saved.text).toContain('base_url=http://127.0.0.1:9/qa');
  expect(saved.text).toContain('greeting="hello world"');

  // The file keeps its name: the picker accepts .env files.
  const file = join(mkdtempSync(join(tmpdir(), 'vorlent-dotenv-')), '.env');
  copyFileSync(saved.path, file);

  await page.getByLabel('Edit Variable base_url').click();
  const edit = page.getByRole('dialog', { name: 'Edit Variable' });
  await edit.getByLabel('Variable Value').fill('http://127.0.0.1:9/changed');
  await edit.getByRole('button', { name: 'Save' }).click();
  await expect(row(page, 'base_url')).toContainText('/changed');

  for (const [choice, expected, shown] of [
    ['No, skip duplicates', /Variables imported: 2 skipped/, '/changed'],
    ['Yes, overwrite', /Variables imported: 2 updated/, '/qa'],
  ] as const) {
    await page.getByTestId('dotenv-file').setInputFiles(file);
    const dialog = page.getByRole('dialog', { name: 'Import Environment Variables' });
    await expect(dialog.getByText('Found 2 variables in the .env file:')).toBeVisible();
    if (choice === 'Yes, overwrite') await dialog.getByRole('button', { name: 'No, skip duplicates' }).click();
    await expect(dialog.getByRole('button', { name: choice })).toBeVisible();
    await dialog.getByRole('button', { name: 'Import' }).click();
    await expect(page.getByText(expected)).toBeVisible();
    await expect(row(page, 'base_url')).toContainText(shown);
  }
});

test('an environment with a sensitive name asks before its .env export', async ({ page, serveHost }) => {
  await openApp(page, serveHost);
  await sidebarButton(page, 'Environments').click();
  await createEnvironment(page, 'Keys', [['base_url', 'http://127.0.0.1:9']]);
  await showVariablesOf(page, 'Keys');
  await addVariable(page, 'api_token', SECRET);

  await page.getByRole('button', { name: 'Export .env' }).click();
  const warning = page.locator('.ant-modal', { hasText: 'Security Warning' });
  await expect(warning.getByText('This environment contains 1 potentially sensitive variable(s):')).toBeVisible();
  await expect(warning.getByText('api_token')).toBeVisible();
  const saved = await downloadedText(page, () => warning.getByRole('button', { name: 'Export Anyway' }).click());
  expect(saved.text).not.toContain(SECRET);
});

test('manage mode deletes the selected environments in one go', async ({ page, serveHost }) => {
  await openApp(page, serveHost);
  await sidebarButton(page, 'Environments').click();
  await createEnvironment(page, 'Staging', [['base_url', 'http://127.0.0.1:9']]);
  await expect(page.getByTestId('environment-card')).toHaveCount(2);
  await page.getByRole('button', { name: 'Manage' }).click();
  await page.getByLabel('Select Staging').check();
  await page.locator('.sidebar-manage').getByRole('button', { name: /Delete/ }).click();
  const confirm = page.locator('.ant-modal', { hasText: 'Delete 1 environment' });
  await expect(confirm.getByText('Are you sure you want to delete 1 environment? This action cannot be undone.')).toBeVisible();
  await confirm.getByRole('button', { name: 'Delete' }).click();
  await expect(page.getByText('1 environment deleted')).toBeVisible();
  await expect(page.getByTestId('environment-card')).toHaveCount(1);
  await expect(page.getByTestId('environment-card')).not.toContainText('Staging');
});
