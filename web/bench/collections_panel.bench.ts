import type { Page } from '@playwright/test';
import { expect, test } from '../e2e/serve_host';
import { figures, seed, type Figures } from './seed';

// The collections panel with 10,000 saved requests in 50 folders, measured in the page: from
// a click on a folder row (it opens or closes) and from a key typed into the sidebar's search
// box to the first frame after the page has handled it. Every search keystroke filters all
// 10,000 requests; every opening adds 200 rows to the list, of which only those on screen render.

const SAVED_REQUESTS = 10_000;
const SEARCH_CYCLES = 25;
const SEARCH_WORD = 'request';

/** Every `event` on the element starts a sample that ends at the next frame. */
async function installProbe(page: Page, selector: string, event: string) {
  await page.evaluate(
    ({ selector, event }) => {
      const w = window as unknown as { __samples: number[] };
      w.__samples = [];
      const frame = () => new Promise<void>((r) => requestAnimationFrame(() => setTimeout(r, 0)));
      document.querySelector(selector)!.addEventListener(
        event,
        () => {
          const start = performance.now();
          void frame().then(() => w.__samples.push(performance.now() - start));
        },
        true,
      );
    },
    { selector, event },
  );
}

const samplesAtLeast = (page: Page, n: number) =>
  page.waitForFunction((count) => (window as unknown as { __samples: number[] }).__samples.length >= count, n);

async function expandFolders(page: Page): Promise<Figures> {
  await installProbe(page, '[data-testid="collections-tree"]', 'click');
  let taken = 0;
  for (let f = 0; f < 50; f++) {
    const folder = page.getByRole('treeitem', { name: `Folder ${f}`, exact: true });
    await folder.click(); // opens: 200 rows join the list
    await samplesAtLeast(page, ++taken);
    await folder.click(); // and closes again
    await samplesAtLeast(page, ++taken);
  }
  return figures(await page.evaluate(() => (window as unknown as { __samples: number[] }).__samples));
}

async function typeSearch(page: Page): Promise<Figures> {
  const selector = 'input[aria-label="Search panel"]';
  await installProbe(page, selector, 'keydown');
  await page.locator(selector).click();
  let taken = 0;
  for (let cycle = 0; cycle < SEARCH_CYCLES; cycle++) {
    for (const key of [...SEARCH_WORD, ...Array<string>(SEARCH_WORD.length).fill('Backspace')]) {
      await page.keyboard.press(key);
      await samplesAtLeast(page, ++taken);
    }
  }
  return figures(await page.evaluate(() => (window as unknown as { __samples: number[] }).__samples));
}

test('collections panel with 10,000 saved requests', async ({ page, serveHost }) => {
  await seed(serveHost, SAVED_REQUESTS);
  await page.goto(serveHost.url);
  await expect(page.getByTestId('app-ready')).toBeVisible();
  await page.getByRole('treeitem', { name: 'Bench', exact: true }).getByRole('button', { name: 'Expand' }).click();
  await expect(page.getByRole('treeitem', { name: 'Folder 0', exact: true })).toBeVisible();
  const expand = await expandFolders(page);
  const search = await typeSearch(page);
  const line = (label: string, f: Figures, n: number) =>
    `${label.padEnd(36)}${String(n).padStart(8)}${f.p50.toFixed(1).padStart(10)}${f.p95.toFixed(1).padStart(10)}${f.max.toFixed(1).padStart(10)}`;
  console.log(`${'action (10,000 saved requests)'.padEnd(36)}${'samples'.padStart(8)}${'p50 ms'.padStart(10)}${'p95 ms'.padStart(10)}${'max ms'.padStart(10)}`);
  console.log(line('open or close a folder', expand, 100));
  console.log(line('key in the search box', search, SEARCH_CYCLES * SEARCH_WORD.length * 2));
  console.log('target: p95 under 16 ms');
});
