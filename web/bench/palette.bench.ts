import type { Page } from '@playwright/test';
import { expect, test } from '../e2e/serve_host';
import { figures, seed } from './seed';

// The search palette over 10,000 saved requests in 50 folders, measured in the page. The list
// follows the typing after a fixed 150 ms pause; what is measured is what comes after it: from
// the key to the first frame that shows the new list, less the pause. The page-side index is
// built when the palette opens, so this is the walk of all 10,000 requests plus the render of
// up to 50 rows. A word that matches nothing walks everything; one that matches every request
// stops at the 50th.

const SAVED_REQUESTS = 10_000;
const CYCLES = 10;
const DEBOUNCE_MS = 150;
const WORDS = { 'matches every request': 'request', 'matches nothing': 'zqxw', 'a word of one URL': 'items/9999' };

async function installProbe(page: Page) {
  await page.evaluate((pause) => {
    const w = window as unknown as { __samples: number[]; __pending: number | null };
    w.__samples = [];
    w.__pending = null;
    const input = document.querySelector('input[aria-label="Search everything"]')!;
    const list = document.querySelector('.palette-results')!;
    input.addEventListener('keydown', () => (w.__pending = performance.now()), true);
    new MutationObserver(() => {
      const start = w.__pending;
      if (start == null) return;
      w.__pending = null;
      requestAnimationFrame(() => setTimeout(() => w.__samples.push(performance.now() - start - pause), 0));
    }).observe(list, { childList: true, subtree: true, characterData: true });
  }, DEBOUNCE_MS);
}

const samplesAtLeast = (page: Page, n: number) =>
  page.waitForFunction((count) => (window as unknown as { __samples: number[] }).__samples.length >= count, n);

async function typeWord(page: Page, word: string) {
  await page.evaluate(() => ((window as unknown as { __samples: number[] }).__samples = []));
  let taken = 0;
  for (let cycle = 0; cycle < CYCLES; cycle++) {
    for (const key of [...word, ...Array<string>(word.length).fill('Backspace')]) {
      await page.keyboard.press(key);
      await samplesAtLeast(page, ++taken);
    }
  }
  return figures(await page.evaluate(() => (window as unknown as { __samples: number[] }).__samples));
}

test('search palette with 10,000 saved requests', async ({ page, serveHost }) => {
  await seed(serveHost, SAVED_REQUESTS);
  await page.goto(serveHost.url);
  await expect(page.getByTestId('app-ready')).toBeVisible();
  await page.keyboard.press('Control+k');
  const input = page.getByRole('textbox', { name: 'Search everything' });
  await expect(input).toBeFocused();
  await installProbe(page);

  console.log(`${'palette key (10,000 saved requests)'.padEnd(36)}${'samples'.padStart(8)}${'p50 ms'.padStart(10)}${'p95 ms'.padStart(10)}${'max ms'.padStart(10)}`);
  for (const [label, word] of Object.entries(WORDS)) {
    const f = await typeWord(page, word);
    console.log(`${label.padEnd(36)}${String(CYCLES * word.length * 2).padStart(8)}${f.p50.toFixed(1).padStart(10)}${f.p95.toFixed(1).padStart(10)}${f.max.toFixed(1).padStart(10)}`);
  }
  console.log('target: p95 under 16 ms after the pause');
});
