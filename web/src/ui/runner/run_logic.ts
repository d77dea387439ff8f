import type { RequestResult, RunSummary } from '../../generated/wire';

/** What the dialog shows while a run goes on: progress in percent and the counters so far. */
export interface RunProgress {
  percent: number;
  passed: number;
  failed: number;
  skipped: number;
}

/**
 * Progress across iterations: the finished ones count whole, the current one as far as it got.
 * With one iteration this is the reported summary's own count.
 */
export function runProgress(finished: readonly RunSummary[], current: RunSummary | null, iterations: number): RunProgress {
  const perIteration = current?.totalRequests ?? finished[0]?.totalRequests ?? 0;
  const sum = (pick: (s: RunSummary) => number) =>
    finished.reduce((total, s) => total + pick(s), 0) + (current == null ? 0 : pick(current));
  const passed = sum((s) => s.completedRequests);
  const failed = sum((s) => s.failedRequests);
  const skipped = sum((s) => s.skippedRequests);
  const total = perIteration * Math.max(1, iterations);
  const done = iterations > 1 ? passed + failed + skipped : passed + failed;
  return { percent: total === 0 ? 0 : Math.min(100, (done / total) * 100), passed, failed, skipped };
}

/**
 * The iteration going on after a progress event: the event has the latest counters but only the
 * results that are new since the one before, the first of them at `resultsFrom`.
 */
export function mergeProgress(previous: RunSummary | null, summary: RunSummary, resultsFrom: number): RunSummary {
  if (previous == null || previous.iteration !== summary.iteration || resultsFrom === 0) return summary;
  return { ...summary, results: previous.results.slice(0, resultsFrom).concat(summary.results) };
}

/**
 * Every result of a run at its end: the closing event leaves out the first `resultsFrom`, which
 * the progress events brought (the iterations' results one after the other), and sends the rest.
 */
export function closingResults(finished: readonly RunSummary[], current: RunSummary | null, resultsFrom: number, rest: readonly RequestResult[]): RequestResult[] {
  if (resultsFrom === 0) return [...rest];
  const streamed = finished.flatMap((s) => s.results).concat(current?.results ?? []);
  return streamed.slice(0, resultsFrom).concat(rest);
}

export function formatRunDuration(ms: number | null | undefined): string {
  if (ms == null || ms === 0) return '-';
  if (ms < 1000) return `${ms}ms`;
  return `${(ms / 1000).toFixed(2)}s`;
}
