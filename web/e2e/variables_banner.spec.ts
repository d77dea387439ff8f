import { expect, test } from './serve_host';
import { createEnvironment, openApp, sidebarButton } from './sidebar_pages';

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
  await expect(banner.getByText(/^(Select an environment or create one with these variables\.|Set values in the Environments panel before sending\.)$/)).toBeVisible();

  // Closed, it stays closed for these names; a new missing name brings it back.
  await banner.getByRole('button', { name: 'Close' }).click();
  await expect(banner).toHaveCount(0);
  await url.fill('{{base}}/users/{{ id }}/{{tab}}');
  await url.press('Tab');
  await expect(banner).toContainText('Missing environment variables: {{base}}, {{id}}, {{tab}}');

  await banner.getByRole('button', { name: 'Open Environments' }).click();
  await expect(sidebarButton(page, 'Environments')).toHaveAttribute('aria-pressed', 'true');

  // An environment that defines some of them, once active, leaves only the others listed.
  await createEnvironment(page, 'Local', [
    ['base', 'http://127.0.0.1:1'],
    ['id', '7'],
  ]);
  const card = page.getByTestId('environment-card').filter({ hasText: 'Local' });
  await card.click();
  await expect(card.getByRole('button', { name: 'Active' })).toBeVisible();
  await expect(banner).toContainText('Missing environment variables: {{tab}}');
  await expect(banner).toContainText('Set values in the Environments panel before sending.');

  await url.fill('{{base}}/users/{{id}}');
  await url.press('Tab');
  await expect(banner).toHaveCount(0);
});
