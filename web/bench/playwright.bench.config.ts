import { defineConfig } from '@playwright/test';
import base from '../playwright.config';

// The in-page benchmarks: same browser and host fixture as the end-to-end tests, never part of them.
export default defineConfig({
  ...base,
  testDir: '.',
  testMatch: /.*\.bench\.ts/,
  outputDir: '../test-results/bench-artifacts',
  timeout: 600_000,
  reporter: [['list']],
  // A trace snapshots the whole DOM on every key press: it would be measured with the page.
  use: { ...base.use, trace: 'off' },
});
