import { describe, expect, it } from 'vitest';
import type { RunSummary } from '../../generated/wire';
import { closingResults, formatRunDuration, mergeProgress, runProgress } from './run_logic';

function summary(over: Partial<RunSummary>): RunSummary {
  return {
    collectionId: 'c',
    collectionName: 'Shop',
    status: 'completed',
    totalRequests: 2,
    completedRequests: 0,
    failedRequests: 0,
    skippedRequests: 0,
    results: [],
    startTime: null,
    endTime: null,
    totalDuration: null,
    environment: null,
    environmentName: null,
    iteration: 1,
    ...over,
  };
}

describe('a run of three iterations of two requests', () => {
  const done = [summary({ completedRequests: 2, totalDuration: 10, iteration: 1 }), summary({ completedRequests: 1, failedRequests: 1, totalDuration: 20, iteration: 2 })];

  it('grows its progress over all six requests', () => {
    expect(runProgress([], summary({ completedRequests: 1, status: 'running' }), 3).percent).toBeCloseTo(100 / 6);
    const third = runProgress(done, summary({ completedRequests: 1, iteration: 3 }), 3);
    expect(third).toEqual({ percent: (5 / 6) * 100, passed: 4, failed: 1, skipped: 0 });
  });
});

describe('progress events carrying only new results', () => {
  const result = (requestId: string) => ({
    requestId,
    requestName: requestId,
    status: 'success' as const,
    startTime: null,
    endTime: null,
    duration: null,
    response: null,
    error: null,
  });
  const ids = (s: RunSummary) => s.results.map((r) => r.requestId);

  it('adds them to what came before, once each, and starts over with an iteration', () => {
    let current = mergeProgress(null, summary({ results: [result('a')], completedRequests: 1 }), 0);
    current = mergeProgress(current, summary({ results: [result('b'), result('c')], completedRequests: 3 }), 1);
    expect(ids(current)).toEqual(['a', 'b', 'c']);
    expect(current.completedRequests).toBe(3);
    // An event played twice (kept while the run's id was unknown) does not double a result.
    expect(ids(mergeProgress(current, summary({ results: [result('c')] }), 2))).toEqual(['a', 'b', 'c']);
    expect(ids(mergeProgress(current, summary({ results: [result('a')], iteration: 2 }), 0))).toEqual(['a']);
  });

  it.each([
    ['nothing streamed', [], null, 0, ['a', 'b'], ['a', 'b']],
    ['all streamed', [], ['a', 'b'], 2, [], ['a', 'b']],
    ['the last one pending', [], ['a'], 1, ['b'], ['a', 'b']],
    // Iteration 1 lost its skipped tail; iteration 2 is sent again after it.
    ['a gap in an earlier iteration', [['a']], ['a'], 1, ['s', 'a'], ['a', 's', 'a']],
    ['every iteration streamed', [['a', 'b']], ['a', 'b'], 4, [], ['a', 'b', 'a', 'b']],
  ] as const)('puts the closing results after the streamed ones: %s', (_, before, now, from, rest, expected) => {
    const done = before.map((list, i) => summary({ iteration: i + 1, results: list.map(result) }));
    const current = now == null ? null : summary({ iteration: before.length + 1, results: now.map(result) });
    expect(closingResults(done, current, from, rest.map(result)).map((r) => r.requestId)).toEqual(expected);
  });
});

it.each([
  [null, '-'],
  [0, '-'],
  [999, '999ms'],
  [1000, '1.00s'],
  [12345, '12.35s'],
] as const)('a duration of %s ms reads %s', (ms, text) => {
  expect(formatRunDuration(ms)).toBe(text);
});
