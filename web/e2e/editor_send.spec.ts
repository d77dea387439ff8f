import type { Page } from '@playwright/test';
import { expect, test, type ServeHost } from './serve_host';

/** Whether this build of the host answers a command at all (another part may still be on its way). */
async function hostKnows(host: ServeHost, name: string): Promise<boolean> {
  const reply = await fetch(`${host.origin}/api/invoke`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Vorlent-Token': host.token },
    body: JSON.stringify({ name, args: {} }),
  });
  const text = await reply.text();
  return !/unknown command|not found|no such command/i.test(text);
}

async function open(page: Page, host: ServeHost) {
  await page.goto(host.url);
  await expect(page.getByTestId('app-ready')).toBeVisible();
  await expect(page.getByTestId('request-workspace')).toBeVisible();
}

async function setUrl(page: Page, url: string) {
  const input = page.getByLabel('URL', { exact: true });
  await input.fill(url);
  await input.press('Tab');
  return input;
}

async function send(page: Page) {
  await page.getByTestId('send-button').click();
}

test('typing a URL with a query moves the query into the Params rows', async ({ page, serveHost }) => {
  await open(page, serveHost);
  const input = await setUrl(page, 'http://127.0.0.1:1/users?page=2&limit=10');
  await expect(input).toHaveValue('http://127.0.0.1:1/users');
  await expect(page.getByText('Extracted 2 query params to Params tab')).toBeVisible();
  const params = page.getByTestId('params-table');
  await expect(params.getByLabel('Key 1')).toHaveValue('page');
  await expect(params.getByLabel('Value 2')).toHaveValue('10');

  // Placeholders keep the text whole.
  await expect(await setUrl(page, '{{base}}/users?page=2')).toHaveValue('{{base}}/users?page=2');
});

test('a pasted cURL command becomes the edited request through the Import Request dialog', async ({
  page,
  serveHost,
}) => {
  await open(page, serveHost);
  await page.getByRole('button', { name: 'Import Request' }).first().click();
  const dialog = page.getByRole('dialog', { name: 'Import Request' });
  const text = dialog.getByTestId('import-request-text');

  // Text that starts like a command switches the format back to cURL.
  await dialog.getByText('Postman', { exact: true }).click();
  await expect(text).toHaveAttribute('placeholder', 'Paste your Postman Collection or Request JSON here.');
  await text.fill('wget http://127.0.0.1:1/x');
  await dialog.getByTestId('import-request-submit').click();
  await expect(dialog.getByText('Invalid JSON format. Please paste a valid Postman collection or request.')).toBeVisible();
  await text.fill("curl -X PUT 'http://127.0.0.1:1/items/7?full=1' -H 'X-Trace: abc'");
  await expect(dialog.getByText('Tip: You can copy cURL commands from browser DevTools (Network tab) or other API documentation.')).toBeVisible();
  await dialog.getByTestId('import-request-submit').click();

  await expect(page.getByText('Request imported from CURL successfully')).toBeVisible();
  await expect(dialog).toBeHidden();
  await expect(page.getByLabel('URL', { exact: true })).toHaveValue('http://127.0.0.1:1/items/7');
  await expect(page.getByRole('combobox', { name: 'Method' }).locator('..').locator('..')).toContainText('PUT');
  await page.getByRole('tab', { name: /Headers/ }).click();
  await expect(page.getByTestId('headers-table').getByLabel('Value 1')).toHaveValue('abc');
});

test.describe('sending', () => {
  test.beforeEach(async ({ serveHost }) => {
    test.skip(!(await hostKnows(serveHost, 'send_current_request')), 'this host build has no send_current_request yet');
  });

  test('a POST with a header and a JSON body shows status, time, size and the pretty body', async ({
    page,
    serveHost,
    testServer,
  }) => {
    await open(page, serveHost);
    await page.locator('.ant-select', { has: page.getByRole('combobox', { name: 'Method' }) }).click();
    await page.locator('.ant-select-item-option').filter({ hasText: 'POST' }).click();
    await setUrl(page, `${testServer.origin}/orders?source=e2e`);

    await page.getByRole('tab', { name: /Headers/ }).click();
    await page.getByRole('button', { name: 'Add Header' }).click();
    const headers = page.getByTestId('headers-table');
    await headers.getByLabel('Key 1').fill('X-Trace');
    await headers.getByLabel('Value 1').fill('abc-123');

    await page.getByRole('tab', { name: 'Body' }).click();
    await page.getByText('JSON', { exact: true }).click();
    await page.getByLabel('JSON body', { exact: true }).fill('{"item": "tea", "count": 2}');

    await send(page);
    await expect(page.getByTestId('response-status')).toHaveText('200');
    await expect(page.getByTestId('response-time')).toHaveText(/^\d+ ms$/);
    await expect(page.getByTestId('response-size')).toHaveText(/^\d+(\.\d\d)? (B|KB)$/);
    const tree = page.getByTestId('json-tree');
    await expect(tree).toContainText('"item": "tea"');
    await expect(tree).toContainText('"x-trace": "abc-123"');
    await expect(tree).toContainText('"source": "e2e"');

    await page.getByRole('tab', { name: 'Headers' }).last().click();
    await expect(page.getByTestId('response-headers')).toContainText('x-test-server');
  });

  test('the same send twice within 500 ms goes out once', async ({ page, serveHost, testServer }) => {
    await open(page, serveHost);
    // Two Enters in one go, as a held key would give them: Enter sends even while a send runs.
    const input = await setUrl(page, `${testServer.origin}/twice`);
    await input.evaluate((field) => {
      for (let i = 0; i < 2; i += 1) field.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
    });
    await expect(page.getByText('Duplicate request detected (likely accidental double-click). Please wait a moment.')).toBeVisible();
    await expect(page.getByTestId('response-status')).toHaveText('200');
  });

  test('an unknown variable opens the missing-variables dialog', async ({ page, serveHost }) => {
    await open(page, serveHost);
    await setUrl(page, '{{missing}}/users');
    await send(page);
    const dialog = page.getByRole('dialog', { name: 'Missing Environment Variables' });
    await expect(dialog).toBeVisible();
    await expect(dialog.getByText('{{missing}}')).toBeVisible();
    await dialog.getByRole('button', { name: 'Cancel' }).click();
    await expect(dialog).toBeHidden();
  });

  test('a 404 and a refused connection are shown as responses, and history lists, filters and loads them', async ({
    page,
    serveHost,
    testServer,
  }) => {
    await open(page, serveHost);
    await setUrl(page, `${testServer.origin}/missing`);
    await send(page);
    await expect(page.getByTestId('response-status')).toHaveText('404');

    await setUrl(page, `http://127.0.0.1:${testServer.closedPort}/nowhere`);
    await send(page);
    await expect(page.getByTestId('response-status')).toHaveText('0');
    await page.getByRole('tab', { name: 'Raw' }).click();
    await expect(page.getByTestId('raw-code')).toContainText(/error|refused|connect/i);

    await page.getByRole('button', { name: 'History', exact: true }).click();
    const rows = page.getByTestId('history-row');
    await expect(rows).toHaveCount(2);
    await page.getByRole('button', { name: 'Filters' }).click();
    await page.getByRole('combobox', { name: 'Status' }).click();
    await page.getByTitle('4xx (Client Error)').click();
    await expect(rows).toHaveCount(1);
    await expect(rows.first()).toContainText('/missing');

    test.skip(!(await hostKnows(serveHost, 'history_to_request')), 'this host build has no history_to_request yet');
    await rows.first().getByRole('button', { name: 'Use Request' }).click();
    await expect(page.getByLabel('URL', { exact: true })).toHaveValue(`${testServer.origin}/missing`);
  });
});
