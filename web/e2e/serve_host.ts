import { test as base } from '@playwright/test';
import { spawn, type ChildProcess } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { startTestServer, type TestServer } from './test_server';

export interface ServeHost {
  /** The URL the host printed, token included. */
  url: string;
  origin: string;
  port: number;
  token: string;
  dataDir: string;
  /**
   * Stops the process with SIGTERM, as a session manager would, and starts a new one on the
   * same data dir. The new process has its own port and token, so the fields above change.
   * Rejects when the process had to be killed or exited with an error.
   */
  restart(): Promise<void>;
}

const START_TIMEOUT_MS = 20_000;

type Address = Omit<ServeHost, 'restart'>;

export function startHost(bin: string, dataDir: string, env: Record<string, string> = {}): Promise<{ child: ChildProcess; host: Address }> {
  const child = spawn(bin, ['serve', '--port', '0', '--data-dir', dataDir], {
    stdio: ['ignore', 'pipe', 'pipe'],
    env: { ...process.env, ...env },
  });
  let stderr = '';
  child.stderr?.setEncoding('utf8');
  child.stderr?.on('data', (chunk: string) => {
    stderr += chunk;
  });

  return new Promise((resolve, reject) => {
    const fail = (why: string) => {
      clearTimeout(timer);
      child.kill('SIGKILL');
      reject(new Error(`${why}\nstderr:\n${stderr}`));
    };
    const timer = setTimeout(() => fail('vorlent serve printed no URL in time'), START_TIMEOUT_MS);
    child.once('error', (error) => fail(`could not start ${bin}: ${error.message}`));
    child.once('exit', (code, signal) => fail(`vorlent serve exited early (code ${code}, signal ${signal})`));

    const lines = createInterface({ input: child.stdout! });
    lines.on('line', (line) => {
      const match = /https?:\/\/\S+/.exec(line);
      if (match == null) return;
      clearTimeout(timer);
      child.removeAllListeners('exit');
      lines.close();
      // Keep draining stdout so a chatty host never blocks on a full pipe.
      child.stdout?.resume();
      const url = new URL(match[0]);
      resolve({
        child,
        host: {
          url: url.toString(),
          origin: url.origin,
          port: Number(url.port),
          token: url.searchParams.get('token') ?? '',
          dataDir,
        },
      });
    });
  });
}

interface Exit {
  code: number | null;
  signal: NodeJS.Signals | null;
}

export async function stopHost(child: ChildProcess): Promise<Exit> {
  if (child.exitCode !== null || child.signalCode !== null) return { code: child.exitCode, signal: child.signalCode };
  const exited = new Promise<Exit>((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
  child.kill('SIGTERM');
  const timer = setTimeout(() => child.kill('SIGKILL'), 5_000);
  const exit = await exited;
  clearTimeout(timer);
  return exit;
}

interface HostOptions {
  /**
   * Whether the host starts as after the welcome was seen (the default), so the first-start
   * welcome does not cover a spec's first clicks; a spec of the first start turns it off.
   */
  onboarded: boolean;
  /** Extra environment variables for the host process. */
  hostEnv: Record<string, string>;
}

export const test = base.extend<{ serveHost: ServeHost; testServer: TestServer } & HostOptions>({
  onboarded: [true, { option: true }],
  hostEnv: [{}, { option: true }],
  testServer: async ({}, use) => {
    const server = await startTestServer();
    try {
      await use(server);
    } finally {
      await server.close();
    }
  },
  serveHost: async ({ onboarded, hostEnv }, use) => {
    const bin = process.env.VORLENT_BIN;
    if (bin == null || bin === '') throw new Error('Set VORLENT_BIN to the vorlent binary to run the end-to-end tests');
    const dataDir = mkdtempSync(join(tmpdir(), 'vorlent-e2e-'));
    let { child, host: address } = await startHost(bin, dataDir, hostEnv);
    const host: ServeHost = {
      ...address,
      async restart() {
        const exit = await stopHost(child);
        if (exit.signal === 'SIGKILL' || (exit.code !== null && exit.code !== 0)) {
          throw new Error(`vorlent serve did not stop cleanly on SIGTERM (code ${exit.code}, signal ${exit.signal})`);
        }
        ({ child, host: address } = await startHost(bin, dataDir, hostEnv));
        Object.assign(host, address);
      },
    };
    try {
      if (onboarded) await invokeHost(host, 'dispatch', { action: { type: 'ui/setHasSeenWelcome', payload: true } });
      await use(host);
    } finally {
      await stopHost(child);
      rmSync(dataDir, { recursive: true, force: true });
    }
  },
});

export { expect } from '@playwright/test';

/** Runs one host command over the served API, as the page does; rejects with the host's error. */
export async function invokeHost(host: ServeHost, name: string, args: unknown): Promise<unknown> {
  const reply = await fetch(`${host.origin}/api/invoke`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Vorlent-Token': host.token },
    body: JSON.stringify({ name, args }),
  });
  const answer = (await reply.json()) as { ok: boolean; value?: unknown; error?: string };
  if (!answer.ok) throw new Error(`${name}: ${answer.error}`);
  return answer.value ?? null;
}
