import { defineConfig } from '@playwright/test';

// Debian's chromium, never a downloaded browser build.
export default defineConfig({
  testDir: './e2e',
  // Its own folder: Playwright empties outputDir at start, and test-results/ also holds
  // the unit-test report and the screenshots.
  outputDir: './test-results/e2e-artifacts',
  fullyParallel: false,
  workers: 1,
  // In CI a case that fails is run once more: a failure on both tries still fails the run, and
  // the report marks a case that passed only on its second try as flaky.
  retries: process.env.CI ? 1 : 0,
  timeout: 60_000,
  expect: { timeout: 10_000 },
  reporter: [['list'], ['junit', { outputFile: 'test-results/e2e-junit.xml' }]],
  use: {
    browserName: 'chromium',
    headless: true,
    viewport: { width: 1200, height: 800 },
    launchOptions: {
      executablePath: process.env.CHROMIUM_PATH || '/usr/bin/chromium',
      args: [
        '--no-sandbox',
        '--disable-gpu',
        '--disable-quic',
        '--no-first-run',
        '--disable-background-networking',
        '--disable-component-update',
        '--disable-sync',
      ],
    },
    trace: 'retain-on-failure',
  },
});
