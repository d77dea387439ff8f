import { errorText } from './host_ipc';
import { invoke, type CommandArgs } from './gateway';

export interface StorageAdapter {
  getItem(key: string): Promise<string | null>;
  setItem(key: string, value: string): Promise<void>;
  removeItem(key: string): Promise<void>;
}

type InvokeFn = (name: string, args: CommandArgs) => Promise<unknown>;

export const READ_ATTEMPTS = 4;
// Waits after the first, second and third failed read.
export const READ_RETRY_DELAYS_MS: readonly number[] = [100, 200, 500];

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

function asStoredText(value: unknown): string | null {
  if (value == null) return null;
  return typeof value === 'string' ? value : JSON.stringify(value);
}

export function createStorageAdapter(run: InvokeFn = invoke): StorageAdapter {
  return {
    async getItem(key) {
      // Reads are retried because the first one can race the host's start-up; a lost read
      // would restore an empty state over the user's data.
      let lastError: unknown;
      for (let attempt = 1; attempt <= READ_ATTEMPTS; attempt += 1) {
        try {
          return asStoredText(await run('get_stored_data', { key }));
        } catch (error) {
          lastError = error;
          console.warn(`Storage read of "${key}" failed (attempt ${attempt} of ${READ_ATTEMPTS}):`, error);
          const wait = READ_RETRY_DELAYS_MS[attempt - 1];
          if (attempt < READ_ATTEMPTS && wait !== undefined) await sleep(wait);
        }
      }
      throw new Error(
        `Could not read "${key}" from storage after ${READ_ATTEMPTS} attempts: ${errorText(lastError)}`,
      );
    },
    async setItem(key, value) {
      await run('set_stored_data', { key, value });
    },
    async removeItem(key) {
      await run('remove_stored_data', { key });
    },
  };
}

export const storage: StorageAdapter = createStorageAdapter();
