import { test } from '../e2e/serve_host';
import { figures } from './seed';

// The served page's start, in the browser: from navigation to the editor's URL field, over
// reloads of the page with its assets already cached (the host is up; only the page starts).

const RUNS = 7;

test('the served page starts', async ({ page, serveHost }) => {
  await page.goto(serveHost.url);
  await page.getByLabel('URL', { exact: true }).waitFor();
  const times: number[] = [];
  for (let run = 0; run < RUNS; run++) {
    await page.reload();
    await page.getByLabel('URL', { exact: true }).waitFor({ timeout: 30_000 });
    times.push(await page.evaluate(() => performance.now()));
  }
  const f = figures(times);
  console.log(`navigation → URL field, ${RUNS} reloads: ${times.map((t) => t.toFixed(0)).join(', ')} ms; median ${f.p50.toFixed(0)} ms`);
});
