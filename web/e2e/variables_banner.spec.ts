import { expect, test } from './serve_host';
import { openApp, sidebarButton } from './sidebar_pages';

test('placeholders nothing defines are named above the tabs until the environment defines them', async ({
  page,
  serveHost,
}) => {
  await openApp(page, serveHost);
  const banner = page.getByTestId('missing-variables-banner');
  await expect(banner).toHaveCount(0);

  const url = page.getByLabel('URL', { exact: true });
  await url.fill('{{base}}/users/{{ id }}?q={{base}}');
  await url.press('Tab');
  await expect(banner).toContainText('Missing environment variables: {{base}}, {{id}}');
  await expect(banner.locator('strong')).toHaveText('{{base}}, {{id}}');

  // Closed, it stays closed for these names; a new missing name brings it back.
  await banner.getByRole('button', { name: 'Close' }).click();
  await expect(banner).toHaveCount(0);
  await url.fill('{{base}}/users/{{ id }}/{{tab}}');
  await url.press('Tab');
  await expect(banner).toContainText('Missing environment variables: {{base}}, {{id}}, {{tab}}');

  await banner.getByRole('button', { name: 'Open Environments' }).click();
  await expect(sidebarButton(page, 'Environments')).toHaveAttribute('aria-pressed', 'true');

  await url.fill('http://127.0.0.1:1/plain');
  await url.press('Tab');
  await expect(banner).toHaveCount(0);
});
