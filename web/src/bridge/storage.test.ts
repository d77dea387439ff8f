import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createStorageAdapter } from './storage';

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
});

afterEach(() => vi.useRealTimers());

describe('storage adapter reads', () => {
  it('gives up after four attempts and about 800 ms, naming key, attempts and last error', async () => {
    let call = 0;
    const run = vi.fn(async () => {
      call += 1;
      throw new Error(`host down #${call}`);
    });
    const settled = vi.fn();
    const read = createStorageAdapter(run).getItem('persist:root');
    read.then(settled, settled);

    await vi.advanceTimersByTimeAsync(799);
    expect(settled).not.toHaveBeenCalled();
    expect(run).toHaveBeenCalledTimes(3);

    await vi.advanceTimersByTimeAsync(1);
    await expect(read).rejects.toThrow('Could not read "persist:root" from storage after 4 attempts: host down #4');
    expect(run).toHaveBeenCalledTimes(4);
    expect(run).toHaveBeenCalledWith('get_stored_data', { key: 'persist:root' });

    const warnings = vi.mocked(console.warn).mock.calls.map((args) => String(args[0]));
    expect(warnings).toHaveLength(4);
    warnings.forEach((text, i) => {
      expect(text).toContain('"persist:root"');
      expect(text).toContain(`attempt ${i + 1}`);
    });
  });

  it('waits 100 then 200 ms and returns the first successful value', async () => {
    const run = vi
      .fn()
      .mockRejectedValueOnce(new Error('busy'))
      .mockRejectedValueOnce(new Error('busy'))
      .mockResolvedValueOnce('stored text');
    const read = createStorageAdapter(run).getItem('k');

    await vi.advanceTimersByTimeAsync(299);
    expect(run).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(1);
    await expect(read).resolves.toBe('stored text');
  });

  it('returns null for a key that was never written', async () => {
    await expect(createStorageAdapter(async () => null).getItem('never')).resolves.toBeNull();
  });
});

describe('storage adapter writes', () => {
  it.each([
    { op: 'setItem', command: 'set_stored_data', call: (s: ReturnType<typeof createStorageAdapter>) => s.setItem('k', 'v'), args: { key: 'k', value: 'v' } },
    { op: 'removeItem', command: 'remove_stored_data', call: (s: ReturnType<typeof createStorageAdapter>) => s.removeItem('k'), args: { key: 'k' } },
  ])('$op makes one call and passes its error on unchanged', async ({ command, call, args }) => {
    const failure = new Error('Permission denied');
    const run = vi.fn().mockRejectedValue(failure);
    await expect(call(createStorageAdapter(run))).rejects.toBe(failure);
    expect(run).toHaveBeenCalledTimes(1);
    expect(run).toHaveBeenCalledWith(command, args);
  });
});
