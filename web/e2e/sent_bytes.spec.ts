import type { Page } from '@playwright/test';
import { expect, test } from './serve_host';
import { makePng } from './test_server';
import { openApp } from './sidebar_pages';

// What leaves the host is compared byte for byte with what the user gave: the test server keeps
// the raw bodies that reach `/capture`.

async function choosePost(page: Page, url: string) {
  await page.locator('.ant-select', { has: page.getByRole('combobox', { name: 'Method' }) }).click();
  await page.locator('.ant-select-item-option').filter({ hasText: 'POST' }).click();
  const input = page.getByLabel('URL', { exact: true });
  await input.fill(url);
  await input.press('Tab');
}

async function sendAndCapture(page: Page, captured: unknown[]) {
  const before = captured.length;
  await page.getByTestId('send-button').click();
  await expect(page.getByTestId('response-status')).toHaveText('200');
  expect(captured.length).toBe(before + 1);
}

/** Every byte value, then a PNG: nothing here survives a text round trip by accident. */
const FILE_BYTES = Buffer.concat([Buffer.from(Array.from({ length: 256 }, (_, i) => i)), makePng(12, 8)]);

test('a pasted cURL body is sent exactly as pasted', async ({ page, serveHost, testServer }) => {
  await openApp(page, serveHost);
  // Compact, then spaced oddly with a tab and an escape: neither is re-indented or re-escaped.
  const bodies = ['{"x":1}', '{ "a" :[1.50,\t"\\u00e9"],"b":{} }'];
  for (const data of bodies) {
    await page.getByRole('button', { name: 'Import Request' }).first().click();
    const dialog = page.getByRole('dialog', { name: 'Import Request' });
    const command = `curl -X POST ${testServer.origin}/capture -H 'Content-Type: application/json' -d '${data}'`;
    await dialog.getByTestId('import-request-text').fill(command);
    await dialog.getByTestId('import-request-submit').click();
    await expect(dialog).toBeHidden();
    await sendAndCapture(page, testServer.captured);
    const last = testServer.captured[testServer.captured.length - 1]!;
    expect(last.contentType).toBe('application/json');
    expect(last.body.toString('utf8')).toBe(data);
  }
});

test.describe('files chosen in the browser', () => {
  test('a form-data file row sends the chosen file', async ({ page, serveHost, testServer }) => {
    await openApp(page, serveHost);
    await choosePost(page, `${testServer.origin}/capture`);
    await page.getByRole('tab', { name: 'Body' }).click();
    await page.getByText('Form Data', { exact: true }).click();
    await page.getByRole('button', { name: 'Add Field' }).click();
    const key = page.getByLabel('Field 1', { exact: true });
    await key.fill('doc');
    await key.press('Tab');
    await page.locator('.ant-segmented-item', { hasText: 'File' }).click();

    const chooser = page.waitForEvent('filechooser');
    await page.getByRole('button', { name: 'Select File' }).click();
    await (await chooser).setFiles({ name: 'scan 1.png', mimeType: 'image/png', buffer: FILE_BYTES });
    await expect(page.getByRole('button', { name: 'scan 1.png' })).toBeVisible();
    await expect(page.getByText('Failed to open file picker')).toHaveCount(0);

    await sendAndCapture(page, testServer.captured);
    const sent = testServer.captured[0]!;
    expect(sent.contentType).toMatch(/^multipart\/form-data; boundary=/);
    const boundary = sent.contentType!.split('boundary=')[1]!;
    const head = Buffer.from('name="doc"; filename="scan 1.png"');
    const start = sent.body.indexOf(head);
    expect(start).toBeGreaterThan(0);
    const data = sent.body.indexOf('\r\n\r\n', start) + 4;
    const end = sent.body.indexOf(Buffer.from(`\r\n--${boundary}`), data);
    expect(sent.body.subarray(data, end).equals(FILE_BYTES)).toBe(true);
  });

  test('a binary body sends the chosen file as it is', async ({ page, serveHost, testServer }) => {
    await openApp(page, serveHost);
    await choosePost(page, `${testServer.origin}/capture`);
    await page.getByRole('tab', { name: 'Body' }).click();
    await page.getByText('Binary', { exact: true }).click();

    const chooser = page.waitForEvent('filechooser');
    await page.getByText('Click or drag file to this area to upload').click();
    await (await chooser).setFiles({ name: 'blob.bin', mimeType: 'application/octet-stream', buffer: FILE_BYTES });
    await expect(page.getByTestId('binary-file')).toHaveText('blob.bin');

    await sendAndCapture(page, testServer.captured);
    expect(testServer.captured[0]!.body.equals(FILE_BYTES)).toBe(true);
  });
});
