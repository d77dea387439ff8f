import type { Page } from '@playwright/test';
import { expect, type ServeHost } from './serve_host';

export async function openApp(page: Page, host: ServeHost) {
  await page.goto(host.url);
  await expect(page.getByTestId('app-ready')).toBeVisible();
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
