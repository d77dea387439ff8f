import type { Locator, Page } from '@playwright/test';
import { expect, test } from './serve_host';
import { openApp } from './sidebar_pages';

// The smallest sides the request/response split keeps; the request side is as wide as its URL
// bar needs with every button compact.
const REQUEST_MIN = 400;
const RESPONSE_MIN = 240;

async function commitUrl(page: Page, url: string) {
  const input = page.getByLabel('URL', { exact: true });
  await input.fill(url);
  await input.press('Tab');
  await expect(input).toHaveValue(url);
  return input;
}

async function width(locator: Locator): Promise<number> {
  const box = await locator.boundingBox();
  if (box == null) throw new Error('not laid out');
  return box.width;
}

/** One line, nothing spilling out of the row: the bar's buttons share a top and fit inside it. */
async function expectUrlBarOnOneLine(page: Page) {
  const layout = await page.getByTestId('url-bar').evaluate((bar) => {
    const children = [...bar.children].filter((child) => (child as HTMLElement).offsetParent != null);
    const tops = children.map((child) => Math.round(child.getBoundingClientRect().top));
    const barBox = bar.getBoundingClientRect();
    const rights = children.map((child) => child.getBoundingClientRect().right);
    return {
      distinctTops: new Set(tops).size,
      overflow: bar.scrollWidth - bar.clientWidth,
      sticksOut: Math.max(...rights) - barBox.right,
    };
  });
  expect(layout.distinctTops).toBe(1);
  expect(layout.overflow).toBeLessThanOrEqual(0);
  expect(layout.sticksOut).toBeLessThanOrEqual(0.5);
}

test.describe('URL field', () => {
  test('Escape puts back the text from when the field got focus, and the store keeps that text', async ({ page, serveHost }) => {
    await openApp(page, serveHost);
    const input = await commitUrl(page, 'http://127.0.0.1:1/kept');

    await input.focus();
    await page.keyboard.type('http://127.0.0.1:1/typed-then-abandoned');
    await input.press('Escape');
    await expect(input).toHaveValue('http://127.0.0.1:1/kept');
    await expect(input).not.toBeFocused();

    // A later edit goes through the store after anything Escape might have sent, so once it
    // shows after a reload the URL beside it is the stored one.
    await page.locator('.ant-select', { has: page.getByRole('combobox', { name: 'Method' }) }).click();
    await page.locator('.ant-select-item-option').filter({ hasText: 'PUT' }).click();
    await page.reload();
    await expect(page.getByTestId('app-ready')).toBeVisible();
    await expect(page.getByTestId('method-select')).toContainText('PUT');
    await expect(page.getByLabel('URL', { exact: true })).toHaveValue('http://127.0.0.1:1/kept');
  });
});

test.describe('editor tabs', () => {
  test('Add Parameter numbers the new rows and the Params tab previews the URL they give', async ({ page, serveHost }) => {
    await openApp(page, serveHost);
    await commitUrl(page, 'http://127.0.0.1:1/search');
    const add = page.getByRole('button', { name: 'Add Parameter' });
    await add.click();
    await add.click();
    const params = page.getByTestId('params-table');
    await expect(params.getByLabel('Key 1')).toHaveValue('param_1');
    await expect(params.getByLabel('Key 2')).toHaveValue('param_2');

    await params.getByLabel('Value 1').fill('a b');
    await params.getByLabel('Value 1').press('Tab');
    // The box shows what the host holds: it turns off once the host has answered, not on the click.
    const secondRow = params.getByLabel('Enable row 2');
    await secondRow.click();
    await expect(secondRow).not.toBeChecked();
    const preview = page.getByTestId('params-preview');
    await expect(preview).toContainText('Preview URL:');
    await expect(preview).toContainText('http://127.0.0.1:1/search?param_1=a%20b');
    await expect(preview).not.toContainText('param_2');
  });

  test('the Path tab names the path parameters still missing a value, and explains itself when there are none', async ({
    page,
    serveHost,
  }) => {
    await openApp(page, serveHost);
    await commitUrl(page, 'http://127.0.0.1:1/users/{userId}/posts/{postId}');
    await page.getByRole('tab', { name: /Path/ }).click();

    const missing = page.getByRole('alert').filter({ hasText: 'Missing Path Parameters' });
    await expect(missing).toContainText('The following path parameters need values:');
    await expect(missing.locator('.ant-tag')).toHaveText(['{userId}', '{postId}']);

    await page.getByLabel('Value 1').fill('42');
    await page.getByLabel('Value 1').press('Tab');
    await expect(missing.locator('.ant-tag')).toHaveText(['{postId}']);
    await expect(page.getByTestId('path-preview')).toContainText('http://127.0.0.1:1/users/42/posts/{postId}');

    await commitUrl(page, 'http://127.0.0.1:1/users');
    await expect(missing).toBeHidden();
    const none = page.getByRole('alert').filter({ hasText: 'No Path Parameters' });
    await expect(none).toContainText('{paramName}');
  });

  test('the Import Request dialog opens with its text box focused, from the URL bar and from Actions', async ({
    page,
    serveHost,
  }) => {
    await openApp(page, serveHost);
    const dialog = page.getByRole('dialog', { name: 'Import Request' });
    const openers = [
      async () => page.getByRole('button', { name: 'Import Request' }).first().click(),
      async () => {
        await page.getByRole('tab', { name: 'Actions' }).click();
        await page.getByRole('tabpanel', { name: 'Actions' }).getByRole('button', { name: 'Import Request' }).click();
      },
    ];
    for (const openDialog of openers) {
      await openDialog();
      await expect(dialog.getByTestId('import-request-text')).toBeFocused();
      await page.keyboard.type('curl http://127.0.0.1:1/typed');
      await expect(dialog.getByTestId('import-request-text')).toHaveValue('curl http://127.0.0.1:1/typed');
      await dialog.getByRole('button', { name: 'Close' }).click();
      await expect(dialog).toBeHidden();
    }
  });
});

test.describe('request and response split', () => {
  test('dragging the divider to either edge leaves both sides usable, and so does a smaller window', async ({
    page,
    serveHost,
  }) => {
    await page.setViewportSize({ width: 1400, height: 900 });
    await openApp(page, serveHost);
    const handle = page.getByRole('separator', { name: 'Resize request and response' });
    const request = page.locator('.split-request');
    const response = page.locator('.split-response');
    const header = response.locator('.response-header');

    const drag = async (x: number) => {
      const box = await handle.boundingBox();
      await page.mouse.move(box!.x + 2, box!.y + box!.height / 2);
      await page.mouse.down();
      await page.mouse.move(x, box!.y + box!.height / 2, { steps: 5 });
      await page.mouse.up();
    };

    await drag(1395);
    expect(await width(response)).toBeGreaterThanOrEqual(RESPONSE_MIN);
    // "Response" stays one line, not a letter per line.
    expect((await header.boundingBox())!.height).toBeLessThan(40);

    await drag(5);
    expect(await width(request)).toBeGreaterThanOrEqual(REQUEST_MIN);
    await expectUrlBarOnOneLine(page);

    await drag(1395);
    for (const size of [
      { width: 1100, height: 800 },
      { width: 1000, height: 700 },
    ]) {
      await page.setViewportSize(size);
      await expect.poll(() => width(response)).toBeGreaterThanOrEqual(RESPONSE_MIN);
      expect(await width(request)).toBeGreaterThanOrEqual(REQUEST_MIN);
      await expectUrlBarOnOneLine(page);
    }
  });
});

test.describe('URL bar layout', () => {
  for (const theme of ['light', 'dark'] as const) {
    test(`the URL field takes the row's spare width and nothing wraps (${theme})`, async ({ page, serveHost }) => {
      await page.emulateMedia({ colorScheme: theme });
      await openApp(page, serveHost);
      await commitUrl(page, 'https://api.example.com/v1/users/{id}/posts');
      const bar = page.getByTestId('url-bar');
      const input = page.getByTestId('url-input');
      expect(await width(input)).toBeGreaterThanOrEqual(0.45 * (await width(bar)));
      await expectUrlBarOnOneLine(page);

      // The buttons lost their words, not their names or tips.
      for (const name of ['Import Request', 'Save request to collection', 'View full request details']) {
        await expect(bar.getByRole('button', { name })).toBeVisible();
      }
      await expect(page.getByTestId('environment-button')).toHaveAccessibleName(/Default/);
      await page.getByTestId('environment-button').hover();
      await expect(page.getByRole('tooltip')).toContainText('Default');

      // The narrowest the split lets the request side be still holds the bar on one line.
      await page.setViewportSize({ width: 1000, height: 700 });
      await expectUrlBarOnOneLine(page);
      expect(await width(page.locator('.url-field'))).toBeGreaterThanOrEqual(100);
    });
  }
});
