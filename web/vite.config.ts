import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';
import { antdStaticStyles } from './scripts/antd_static_styles.ts';

// The host serves dist/ at '/', in the desktop window and in `vorlent serve` alike.
export default defineConfig({
  base: '/',
  plugins: [react(), antdStaticStyles()],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // One web view, one engine: no legacy targets to carry.
    target: 'es2022',
    chunkSizeWarningLimit: 2000,
  },
  test: {
    environment: 'jsdom',
    include: ['src/**/*.test.{ts,tsx}'],
    restoreMocks: true,
    // Screen tests render antd dialogs in jsdom: a few seconds each on two shared cores, which
    // the default five-second limit turns into failures that say nothing about the code.
    testTimeout: 20_000,
    unstubGlobals: true,
    reporters: ['default', ['junit', { outputFile: 'test-results/vitest-junit.xml' }]],
  },
});
