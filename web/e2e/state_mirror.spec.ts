import { expect, test } from './serve_host';

test('an edit in the page goes through the host store and survives a restart of the host', async ({
  page,
  serveHost,
}) => {
  const address = 'http://127.0.0.1:8080/users/{id}';
  await page.goto(serveHost.url);
  await expect(page.getByTestId('app-ready')).toBeVisible();

  const urlInput = page.getByLabel('URL', { exact: true });
  await urlInput.pressSequentially(address);
  await urlInput.press('Tab');
  // The path parameter the host found in the committed URL shows up as a row.
  await page.getByRole('tab', { name: /Path/ }).click();
  await expect(page.getByTestId('path-preview').getByText('Preview URL:')).toBeVisible();

  await page.getByTestId('theme-toggle').click();
  await expect(page.locator('html')).toHaveAttribute('data-theme', 'dark');

  await serveHost.restart();
  // A new process has a new port and token: the old page cannot reach it, a new load can.
  await page.goto(serveHost.url);
  await expect(page.getByTestId('app-ready')).toBeVisible();
  await expect(urlInput).toHaveValue(address);
  await expect(page.locator('html')).toHaveAttribute('data-theme', 'dark');

  await page.getByTestId('theme-toggle').click();
  await expect(page.locator('html')).not.toHaveAttribute('data-theme', 'dark');
});

test('a change from another page reaches this one through the host events', async ({ page, context, serveHost }) => {
  await page.goto(serveHost.url);
  await expect(page.getByTestId('app-ready')).toBeVisible();

  const other = await context.newPage();
  await other.goto(serveHost.url);
  await expect(other.getByTestId('app-ready')).toBeVisible();
  const otherUrl = other.getByLabel('URL', { exact: true });
  await otherUrl.fill('http://127.0.0.1:9/from-the-other-page');
  await otherUrl.press('Tab');

  await expect(page.getByLabel('URL', { exact: true })).toHaveValue('http://127.0.0.1:9/from-the-other-page');
  await other.close();
});
