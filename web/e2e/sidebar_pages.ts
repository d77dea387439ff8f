import type { Page } from '@playwright/test';
import { expect, type ServeHost } from './serve_host';

export async function openApp(page: Page, host: ServeHost) {
  await page.goto(host.url);
  await expect(page.getByTestId('app-ready')).toBeVisible();
}

/** Types a URL into the editor, sends it and waits for a 200. */
export async function sendTo(page: Page, url: string) {
  const input = page.getByLabel('URL', { exact: true });
  await input.fill(url);
  await input.press('Tab');
  await page.getByTestId('send-button').click();
  await expect(page.getByTestId('response-status')).toHaveText('200');
}

export function sidebarButton(page: Page, name: string) {
  return page.getByRole('toolbar', { name: 'Panels' }).getByRole('button', { name, exact: true });
}

/** The text a download saved, read back from where Playwright keeps it. */
export async function downloadedText(page: Page, start: () => Promise<void>): Promise<{ name: string; text: string; path: string }> {
  const [download] = await Promise.all([page.waitForEvent('download'), start()]);
  const path = await download.path();
  const { readFileSync } = await import('node:fs');
  return { name: download.suggestedFilename(), text: readFileSync(path, 'utf8'), path };
}

/** Creates an environment through the Environments panel, which must be showing. */
export async function createEnvironment(page: Page, name: string, rows: Array<[string, string]>) {
  await page.getByRole('button', { name: 'Add Environment' }).first().click();
  const dialog = page.getByRole('dialog', { name: 'Create New Environment' });
  await dialog.getByLabel('Name', { exact: true }).fill(name);
  for (const [index, [key, value]] of rows.entries()) {
    if (index > 0) await dialog.getByRole('button', { name: 'Add Variable' }).click();
    await dialog.getByLabel(`Variable name ${index + 1}`).fill(key);
    await dialog.getByLabel(`Value ${index + 1}`).fill(value);
  }
  await dialog.getByRole('button', { name: 'Create Environment' }).click();
  await expect(page.getByText(`Environment "${name}" created successfully`)).toBeVisible();
  await expect(dialog).toBeHidden();
}
