import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { expect, test } from '../e2e/serve_host';
import { postmanCollection } from '../e2e/big_collection';
import { openApp, sidebarButton } from '../e2e/sidebar_pages';
import { figures, invoke } from './seed';

// A Postman collection of 5,000 requests dropped on the Import dialog, timed in the page from
// the file input's change to "Import Successful" on screen: the page reads the file, the host
// detects, converts and stores it, and the state reaches the page. Each run starts from the
// same state: the collection imported by the run before is deleted through the host.

const RUNS = 7;

test('import dialog with a 5,000-request Postman collection', async ({ page, serveHost }) => {
  const file = join(mkdtempSync(join(tmpdir(), 'vorlent-bench-')), 'big.postman_collection.json');
  writeFileSync(file, postmanCollection(5000));
  await openApp(page, serveHost);
  const samples: number[] = [];
  for (let run = 0; run < RUNS; run++) {
    await sidebarButton(page, 'Import').click();
    const dialog = page.getByRole('dialog', { name: 'Import' });
    await page.evaluate(() => {
      const w = window as unknown as { importMs?: number };
      delete w.importMs;
      document.addEventListener(
        'change',
        () => {
          const start = performance.now();
          const seen = new MutationObserver(() => {
            if (document.querySelector('.ant-modal')?.textContent?.includes('Import Successful')) {
              w.importMs = performance.now() - start;
              seen.disconnect();
            }
          });
          seen.observe(document.body, { childList: true, subtree: true, characterData: true });
        },
        { capture: true, once: true },
      );
    });
    await dialog.getByTestId('collection-file').locator('input[type=file]').setInputFiles(file);
    await expect(dialog.getByText('Import Successful')).toBeVisible({ timeout: 60_000 });
    samples.push(await page.evaluate(() => (window as unknown as { importMs: number }).importMs));
    await page.keyboard.press('Escape');
    await expect(dialog).toBeHidden();
    const snapshot = (await invoke(serveHost, 'store_snapshot', {})) as { state: { collection: { collections: { id: string }[] } } };
    for (const { id } of snapshot.state.collection.collections) {
      await invoke(serveHost, 'dispatch', { action: { type: 'collection/deleteCollection', payload: id } });
    }
  }
  const f = figures(samples);
  console.log(`runs: ${samples.map((s) => s.toFixed(0)).join(', ')} ms`);
  console.log(`5,000-request Postman import, change → "Import Successful": median ${f.p50.toFixed(0)} ms, max ${f.max.toFixed(0)} ms (target under 1,000 ms)`);
});
