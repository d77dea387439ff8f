import type { Page } from '@playwright/test';
import { expect, test } from './serve_host';
import { openApp, sendTo, sidebarButton } from './sidebar_pages';

async function openNotes(page: Page) {
  const row = page.getByTestId('history-row').first();
  await row.getByRole('button', { name: 'More' }).click();
  await page.getByRole('menuitem', { name: 'Add Notes' }).click();
  const dialog = page.getByRole('dialog', { name: 'Add Notes' });
  await expect(dialog).toBeVisible();
  return dialog;
}

/** The row's notes icon tells the notes on hover; the mouse then leaves so the tip goes away. */
async function expectNotesTip(page: Page, text: string) {
  await page.getByTestId('history-row').first().getByLabel('Notes').hover();
  const tip = page.getByRole('tooltip', { name: text });
  await expect(tip).toBeVisible();
  await page.mouse.move(0, 0);
  await expect(tip).toBeHidden();
}

test('notes typed into a history entry are saved, shown on the row and kept across a restart', async ({
  page,
  serveHost,
  testServer,
}) => {
  await openApp(page, serveHost);
  await sendTo(page, `${testServer.origin}/noted`);
  await sidebarButton(page, 'History').click();
  const row = page.getByTestId('history-row');
  await expect(row).toHaveCount(1);
  await expect(row.getByLabel('Notes')).toHaveCount(0);

  // Typed at once, the way a quick typist or a paste does it, while the dialog still opens.
  let dialog = await openNotes(page);
  await dialog.getByLabel('Notes').pressSequentially('flaky on staging');
  await dialog.getByRole('button', { name: 'Save' }).click();
  await expect(dialog).toBeHidden();
  await expect(row.getByLabel('Notes')).toBeVisible();

  dialog = await openNotes(page);
  await expect(dialog.getByLabel('Notes')).toHaveValue('flaky on staging');
  // Edited again: the saved text is replaced, not appended to.
  await dialog.getByLabel('Notes').fill('fixed in build 42');
  await dialog.getByRole('button', { name: 'Save' }).click();
  await expect(dialog).toBeHidden();
  await expectNotesTip(page, 'fixed in build 42');

  await serveHost.restart();
  await openApp(page, serveHost);
  await sidebarButton(page, 'History').click();
  await expect(row.getByLabel('Notes')).toBeVisible();
  await expectNotesTip(page, 'fixed in build 42');
  dialog = await openNotes(page);
  await expect(dialog.getByLabel('Notes')).toHaveValue('fixed in build 42');
  // Cancel leaves the saved text alone.
  await dialog.getByLabel('Notes').fill('never saved');
  await dialog.getByRole('button', { name: 'Cancel' }).click();
  dialog = await openNotes(page);
  await expect(dialog.getByLabel('Notes')).toHaveValue('fixed in build 42');
});
