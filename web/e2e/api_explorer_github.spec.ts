import { readFileSync } from 'node:fs';
import type { Locator, Page } from '@playwright/test';
import { expect, test } from './serve_host';
import { fetchGithubDescription, GITHUB_OPERATIONS, GITHUB_TITLE, type FetchedDescription } from './github_description';
import { openApp, sidebarButton } from './sidebar_pages';

// GitHub's whole REST description through the explorer: imported by file and by paste, searched,
// filtered, and three of its operations added to a collection, one of them sent to a local
// server. The document is 12 MiB, so every step that reads it waits far longer than usual.

const BIG = { timeout: 180_000 };

// A trace copies each step's arguments and the page's fields: 12 MiB at every step here.
test.use({ trace: 'off' });

let description: FetchedDescription;

test.beforeAll(() => {
  test.setTimeout(420_000);
  description = fetchGithubDescription();
});

test.afterAll(() => description?.remove());

async function openImport(page: Page) {
  await sidebarButton(page, 'OpenAPI').click();
  const explorer = page.getByTestId('api-explorer');
  await explorer.getByRole('button', { name: 'Import OpenAPI Spec' }).click();
  return { explorer, dialog: page.getByRole('dialog', { name: 'Import OpenAPI Specification' }) };
}

async function importFromDialog(page: Page, dialog: Locator) {
  await expect(dialog.getByTestId('spec-summary')).toContainText(`${GITHUB_OPERATIONS} operations`, BIG);
  await expect(dialog.getByTestId('spec-summary')).toContainText('Large spec mode');
  await dialog.getByRole('button', { name: 'Import' }).click();
  await expect(page.locator('.ant-message-notice').last()).toContainText(`Imported "${GITHUB_TITLE}" with ${GITHUB_OPERATIONS} operations`, BIG);
  // Closing a dialog that holds the pasted 12 MiB takes its time too.
  await expect(dialog).toBeHidden(BIG);
}

const rows = (explorer: Locator) => explorer.getByTestId('operation-row');

/** How many operations the list holds (it draws only those on screen), as the pick-all button says. */
async function listedCount(explorer: Locator): Promise<number> {
  const all = explorer.getByTestId('multi-bar').getByRole('button', { name: /^Select all \(\d+\)$/ });
  const label = (await all.textContent()) ?? '';
  return Number(/\((\d+)\)/.exec(label)?.[1]);
}

/** Picks a tag; the list of tags draws only the options in view, so the keys walk to it. */
async function pickTag(page: Page, explorer: Locator, tag: string) {
  const select = explorer.getByRole('combobox', { name: 'Tag' });
  await select.click();
  const option = page.locator('.ant-select-dropdown:visible .ant-select-item-option').filter({ hasText: new RegExp(`^${tag}$`) });
  for (let step = 0; step < 200 && !(await option.isVisible()); step++) await select.press('ArrowDown');
  await option.click();
}

/**
 * Puts the text into the field as a paste does: in one change. Typing 12 MiB key by key, as the
 * driver's fill does, takes minutes.
 */
async function paste(field: Locator, text: string) {
  await field.evaluate((element, value) => {
    const area = element as HTMLTextAreaElement;
    area.focus();
    Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value')!.set!.call(area, value);
    area.dispatchEvent(new Event('input', { bubbles: true }));
  }, text);
  await expect.poll(() => field.evaluate((element) => (element as HTMLTextAreaElement).value.length), BIG).toBe(text.length);
}

async function expectListed(explorer: Locator, count: (n: number) => boolean, what: string): Promise<number> {
  let last = -1;
  await expect(async () => {
    last = await listedCount(explorer);
    expect(count(last), `${what}: ${last}`).toBe(true);
  }).toPass({ timeout: 30_000 });
  return last;
}

test("GitHub's description imports from a file, then is searched and filtered by method and tag", async ({ page, serveHost }) => {
  test.setTimeout(300_000);
  await openApp(page, serveHost);
  const { explorer, dialog } = await openImport(page);
  await dialog.getByTestId('spec-file-input').setInputFiles(description.path);
  await expect(dialog.getByText('Selected: api.github.com.json')).toBeVisible();
  await importFromDialog(page, dialog);

  await expect(explorer.getByTestId('spec-title')).toHaveText(GITHUB_TITLE);
  await expect(explorer.getByTestId('operation-list')).toHaveAttribute('data-virtual', 'true');
  await explorer.getByRole('button', { name: 'Select multiple' }).click();
  await expectListed(explorer, (n) => n === GITHUB_OPERATIONS, 'everything');

  await page.getByLabel('Search panel').fill('repos');
  const searched = await expectListed(explorer, (n) => n > 0 && n < GITHUB_OPERATIONS, 'searched');
  await expect(rows(explorer).first()).toContainText('repos');

  await explorer.getByTestId('method-filters').getByText('POST', { exact: true }).click();
  const posts = await expectListed(explorer, (n) => n > 0 && n < searched, 'POST only');
  await pickTag(page, explorer, 'repos');
  await expectListed(explorer, (n) => n > 0 && n < posts, 'POST in repos');
  const shown = await rows(explorer).all();
  expect(shown.length).toBeGreaterThan(0);
  for (const row of shown) await expect(row.locator('.method-tag')).toHaveText('POST');

  // The details of one of them come from the host's rendering of the big document.
  await explorer.getByRole('button', { name: 'Exit multi-select' }).click();
  await page.getByLabel('Search panel').fill('create a repository for the authenticated user');
  await rows(explorer).filter({ hasText: '/user/repos' }).first().click();
  const detail = explorer.getByTestId('operation-detail');
  await expect(detail.getByTestId('preview-url')).toHaveText('{{baseUrl}}/user/repos');
  await expect(detail).toContainText('Request Body (json)');
});

test("GitHub's description is pasted; three operations go into a new collection and one is sent", async ({ page, serveHost, testServer }) => {
  // The 12 MiB text crosses from the driver to the page, then to the host twice (the check and
  // the import): minutes on a loaded machine.
  test.setTimeout(600_000);
  // The operations' base URL is the local server's, so that the sent request reaches it. The
  // document's own servers come first in the file; the later ones belong to operations.
  const original = readFileSync(description.path, 'utf8');
  const text = original.replace('"url": "https://api.github.com"', `"url": "${testServer.origin}"`);
  expect(text).not.toBe(original);

  await openApp(page, serveHost);
  const { explorer, dialog } = await openImport(page);
  await dialog.getByRole('tab', { name: 'Paste' }).click();
  await paste(dialog.getByLabel('Spec text'), text);
  await dialog.getByRole('button', { name: 'Parse' }).click();
  await importFromDialog(page, dialog);

  await pickTag(page, explorer, 'meta');
  await expect(rows(explorer)).toHaveCount(5, BIG);
  await explorer.getByRole('button', { name: 'Select multiple' }).click();
  for (const path of ['/zen', '/octocat', '/versions']) {
    await explorer.getByRole('checkbox', { name: `Pick GET ${path}`, exact: true }).click();
  }
  await explorer.getByRole('button', { name: 'Add 3 to Collection' }).click();
  const adding = page.getByRole('dialog', { name: 'Add 3 Operations to Collection' });
  await expect(adding.getByText('3 operations selected')).toBeVisible();
  await adding.getByRole('combobox', { name: 'Collection' }).click();
  await page.locator('.ant-select-item-option').filter({ hasText: 'New Collection' }).click();
  await adding.getByLabel('New collection name').fill('GitHub meta');
  await adding.getByRole('button', { name: 'Create' }).click();
  await expect(page.getByText('Created collection "GitHub meta"')).toBeVisible();
  await adding.getByRole('button', { name: 'Add 3 Requests' }).click();
  await expect(page.getByText('Added 3 requests to collection')).toBeVisible(BIG);
  await expect(adding).toBeHidden();

  await sidebarButton(page, 'Collections').click();
  const tree = page.getByRole('tree', { name: 'Collections' });
  const zen = tree.getByRole('treeitem', { name: 'Get the Zen of GitHub', exact: true });
  if (!(await zen.isVisible())) await tree.getByRole('treeitem', { name: 'GitHub meta', exact: true }).click();
  for (const name of ['Get Octocat', 'Get all API versions']) {
    await expect(tree.getByRole('treeitem', { name, exact: true })).toBeVisible();
  }
  await zen.click();
  await expect(page.getByLabel('URL', { exact: true })).toHaveValue('{{baseUrl}}/zen');
  await page.getByTestId('send-button').click();
  await expect(page.getByTestId('response-status')).toHaveText('200', BIG);
  await expect(page.getByTestId('json-tree')).toContainText('"path": "/zen"');
});
