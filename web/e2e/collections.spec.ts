import { readFileSync } from 'node:fs';
import type { Page } from '@playwright/test';
import { expect, test } from './serve_host';

async function open(page: Page, url: string) {
  await page.goto(url);
  await expect(page.getByTestId('app-ready')).toBeVisible();
}

const tree = (page: Page) => page.getByRole('tree', { name: 'Collections' });
const row = (page: Page, name: string) => tree(page).getByRole('treeitem', { name, exact: true });

async function menu(page: Page, name: string, entry: string) {
  await row(page, name).getByRole('button', { name: `Actions for ${name}` }).click();
  await page.getByRole('menuitem', { name: entry, exact: true }).click();
}

async function createCollection(page: Page, name: string) {
  await page.getByRole('button', { name: 'Add Collection' }).first().click();
  const dialog = page.getByRole('dialog', { name: 'Create New Collection' });
  await dialog.getByLabel('Name').fill(name);
  await dialog.getByRole('button', { name: 'Create Collection' }).click();
  await expect(page.getByText(`Collection "${name}" created successfully`)).toBeVisible();
  await expect(dialog).toBeHidden();
}

test('a request goes through the collections panel: create, edit, rename, move, export, delete', async ({ page, serveHost }) => {
  await open(page, serveHost.url);
  await createCollection(page, 'Shop');
  await createCollection(page, 'Archive');

  // A folder and a request in it.
  await menu(page, 'Shop', 'Add Folder');
  await expect(page.getByText('Folder "New Folder" created successfully')).toBeVisible();
  await menu(page, 'New Folder', 'Add Request');
  await expect(page.getByText('Request "New Request" created successfully')).toBeVisible();

  // Opened in the editor, edited, and saved back.
  await row(page, 'New Request').click();
  const url = page.getByLabel('URL', { exact: true });
  await url.fill('http://127.0.0.1:9/orders');
  await page.getByRole('button', { name: 'Save changes to "New Request"' }).click();
  await expect(page.getByText('Request "New Request" updated successfully')).toBeVisible();

  // Renamed from the keyboard.
  await row(page, 'New Request').click();
  await tree(page).press('F2');
  const edit = page.getByRole('dialog', { name: 'Edit request' });
  await edit.getByLabel('Name').fill('List orders');
  await edit.getByRole('button', { name: 'OK' }).click();
  await expect(page.getByText('Request "List orders" renamed successfully')).toBeVisible();

  // Moved to the other collection's root.
  await menu(page, 'List orders', 'Move/Copy to...');
  const move = page.getByRole('dialog', { name: 'Move or Copy: List orders' });
  // The open list is antd's own overlay; the combobox input sits under the shown choice.
  await move.locator('.ant-select', { has: page.getByRole('combobox', { name: 'Target Collection' }) }).click();
  await page.locator('.ant-select-item-option').filter({ hasText: 'Archive' }).click();
  await move.getByRole('button', { name: 'Move' }).click();
  await expect(page.getByText('"List orders" moved successfully')).toBeVisible();
  // Archive has stayed open since it was created (and so made active).
  await expect(row(page, 'Archive')).toHaveAttribute('aria-expanded', 'true');
  await expect(row(page, 'List orders')).toBeVisible();

  // Exported as a native file: the served page downloads it.
  const download = page.waitForEvent('download');
  await row(page, 'Archive').getByRole('button', { name: 'Actions for Archive' }).click();
  // A submenu's title also carries its arrow icon's name, so it is found by its text.
  await page.getByRole('menuitem').filter({ hasText: /^Export$/ }).hover();
  await page.getByRole('menuitem', { name: 'Export as Vorlent JSON' }).click();
  const file = await download;
  await expect(page.getByText('Collection "Archive" exported as Vorlent JSON')).toBeVisible();
  const exported = JSON.parse(readFileSync(await file.path(), 'utf8')) as unknown;
  expect(JSON.stringify(exported)).toContain('List orders');
  expect(JSON.stringify(exported)).toContain('http://127.0.0.1:9/orders');

  // Deleted after the question.
  await menu(page, 'Archive', 'Delete Collection');
  const confirm = page.getByRole('dialog', { name: 'Delete Collection' });
  await expect(confirm).toContainText('Are you sure you want to delete the collection "Archive"?');
  await confirm.getByRole('button', { name: 'Delete' }).click();
  await expect(page.getByText('Collection "Archive" deleted successfully')).toBeVisible();
  await expect(row(page, 'Archive')).toBeHidden();
});

test('the editor saves a new request into a collection folder through the save dialog', async ({ page, serveHost }) => {
  await open(page, serveHost.url);
  await createCollection(page, 'Shop');
  await menu(page, 'Shop', 'Add Folder');
  await page.getByLabel('URL', { exact: true }).fill('http://127.0.0.1:9/users/42');
  await page.getByRole('button', { name: 'Save request to collection' }).click();
  const dialog = page.getByRole('dialog', { name: 'Save Request to Collection' });
  await expect(dialog.getByLabel('Request Name')).toHaveValue('GET 42');
  await dialog.getByText('Shop (Root)').click();
  await page.getByTitle('New Folder', { exact: true }).click();
  await dialog.getByRole('button', { name: 'Save' }).click();
  await expect(page.getByText('Request "GET 42" saved to "Shop"')).toBeVisible();
  // Saving opens no folder: the new request shows once its folder is.
  await row(page, 'New Folder').click();
  await expect(row(page, 'GET 42')).toBeVisible();
  await expect(page.getByRole('button', { name: 'Save changes to "GET 42"' })).toBeVisible();
});

test('an empty collection shows its whole note and both buttons in a sidebar of usual width', async ({ page, serveHost }) => {
  await open(page, serveHost.url);
  await createCollection(page, 'Shop');
  const note = tree(page).getByText('No requests in this collection');
  await expect(note).toBeVisible();
  expect(await note.evaluate((el) => el.scrollWidth <= el.clientWidth)).toBe(true);
  for (const name of ['Add Request', 'Add Folder']) {
    await expect(tree(page).getByRole('button', { name, exact: true }).filter({ hasText: name })).toBeInViewport();
  }
});

test('manage mode deletes the selected collections', async ({ page, serveHost }) => {
  await open(page, serveHost.url);
  await createCollection(page, 'One');
  await createCollection(page, 'Two');
  await page.getByRole('button', { name: 'Manage' }).click();
  await page.getByRole('checkbox', { name: 'Select One' }).check();
  await page.getByRole('checkbox', { name: 'Select Two' }).check();
  await page.getByTestId('sidebar').getByRole('button', { name: /Delete$/ }).click();
  const confirm = page.getByRole('dialog', { name: 'Delete 2 collections' });
  await confirm.getByRole('button', { name: 'Delete' }).click();
  await expect(page.getByText('2 collections deleted')).toBeVisible();
  await expect(page.getByText('No collections yet')).toBeVisible();
});
