import type { Page } from '@playwright/test';
import { expect, invokeHost, test as base } from './serve_host';

// A first start, as a new user sees it: no welcome seen yet, and the example requests aimed at
// the local test server instead of the public services.
const test = base.extend({
  onboarded: false,
  hostEnv: async ({ testServer }, use) => {
    await use({ VORLENT_EXAMPLES_BASE_URL: testServer.origin });
  },
});

async function open(page: Page, url: string) {
  await page.goto(url);
  await expect(page.getByTestId('app-ready')).toBeVisible();
}

const welcome = (page: Page) => page.getByRole('dialog').filter({ hasText: 'Welcome to Vorlent' });
const tour = (page: Page) => page.getByRole('dialog', { name: 'Quick Tour' });

test('a first start shows the welcome; Explore Examples loads, selects and sends the first request', async ({ page, serveHost }) => {
  await open(page, serveHost.url);
  await expect(welcome(page)).toBeVisible();
  await welcome(page).getByRole('button', { name: 'Explore Examples' }).click();
  await expect(welcome(page)).toBeHidden();

  await expect(page.getByRole('treeitem', { name: 'Example Collection', exact: true })).toBeVisible();
  await expect(page.getByLabel('URL', { exact: true })).toHaveValue('{{jsonplaceholder_url}}/posts');
  await expect(page.getByTestId('response-status')).toHaveText('200');
  await expect(page.getByTestId('json-tree')).toContainText('"path": "/posts"');

  // The flags live in the host: a new page (its storage empty) offers no welcome again.
  await page.evaluate(() => localStorage.clear());
  await open(page, serveHost.url);
  // The page copies the host's flag into its storage once it has compared the two; a welcome
  // due then would open 500 ms later.
  await page.waitForFunction(() => localStorage.getItem('vorlent_has_seen_welcome') === 'true');
  await page.waitForTimeout(1_000);
  await expect(welcome(page)).toBeHidden();
});

test('the quick tour walks five steps from the welcome and is marked done', async ({ page, serveHost }) => {
  await open(page, serveHost.url);
  await welcome(page).getByText('Take a Quick Tour').click();
  const titles = ['Send Your First Request', 'Environment Variables', 'Organize with Collections', 'Export to Git', 'Import from Git'];
  for (const [i, title] of titles.entries()) {
    await expect(tour(page).getByText(`Step ${i + 1} of 5`)).toBeVisible();
    await expect(tour(page).getByRole('heading', { name: title })).toBeVisible();
    if (i < titles.length - 1) await tour(page).getByRole('button', { name: 'Next' }).click();
  }
  await tour(page).getByRole('button', { name: 'Get Started' }).click();
  await expect(page.getByText('Tour complete! Start exploring Vorlent.')).toBeVisible();
  await expect(tour(page)).toBeHidden();
  const snapshot = (await invokeHost(serveHost, 'store_snapshot', {})) as { state: { ui: { onboarding: Record<string, boolean> } } };
  expect(snapshot.state.ui.onboarding).toMatchObject({ hasSeenWelcome: true, hasSeenTour: true, hasLoadedExamples: false });
});

test('the palette finds a request by a word of its URL and opens it', async ({ page, serveHost, testServer }) => {
  const template = ((await invokeHost(serveHost, 'store_snapshot', {})) as { state: { request: Record<string, unknown> } }).state.request;
  const saved = (id: string, name: string, url: string) => ({ id, name, request: { ...template, id: `${id}-spec`, method: 'GET', url } });
  await invokeHost(serveHost, 'dispatch', {
    action: {
      type: 'collection/importCollection',
      payload: {
        id: 'shop',
        name: 'Shop',
        items: [
          { id: 'users', name: 'Users', items: [saved('list-users', 'List users', `${testServer.origin}/users`)] },
          saved('create-order', 'Create', `${testServer.origin}/orders/new`),
        ],
      },
    },
  });
  await open(page, serveHost.url);

  await page.getByRole('button', { name: /Search\.\.\./ }).click();
  const palette = page.getByTestId('search-palette');
  const input = palette.getByRole('textbox', { name: 'Search everything' });
  await expect(input).toBeFocused();
  await expect(palette.getByText('Start typing to search...')).toBeVisible();
  await page.keyboard.press('Escape');
  await expect(palette).toBeHidden();

  await page.keyboard.press('Control+k');
  await expect(input).toBeFocused();
  await input.pressSequentially('orders');
  await expect(palette.getByText('1 results')).toBeVisible();
  await expect(palette.getByRole('option')).toHaveText([/Create.*GET .*\/orders\/new.*in Shop/]);
  await page.keyboard.press('Enter');
  await expect(palette).toBeHidden();
  await expect(page.getByLabel('URL', { exact: true })).toHaveValue(`${testServer.origin}/orders/new`);

  // The pick is remembered: an empty query lists it under Recent.
  await page.keyboard.press('Control+k');
  await expect(palette.getByText('Recent')).toBeVisible();
  await expect(palette.getByRole('option')).toHaveText([/Create/]);
});
