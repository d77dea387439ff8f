import type { RunSummary } from '../../generated/wire';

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

/** The iterations' summaries as one: totals summed, results in order, first start to last end. */
export function combineSummaries(summaries: readonly RunSummary[], iterations: number): RunSummary | null {
  const first = summaries[0];
  const last = summaries[summaries.length - 1];
  if (first == null || last == null) return null;
  if (summaries.length === 1 && iterations <= 1) return first;
  const sum = (pick: (s: RunSummary) => number) => summaries.reduce((total, s) => total + pick(s), 0);
  const durations = summaries.map((s) => s.totalDuration).filter((d): d is number => d != null);
  return {
    ...first,
    totalRequests: first.totalRequests * Math.max(1, iterations),
    completedRequests: sum((s) => s.completedRequests),
    failedRequests: sum((s) => s.failedRequests),
    skippedRequests: sum((s) => s.skippedRequests),
    results: summaries.flatMap((s) => s.results),
    startTime: first.startTime,
    endTime: last.endTime,
    totalDuration: durations.length === 0 ? null : durations.reduce((a, b) => a + b, 0),
    status: summaries.some((s) => s.status === 'stopped')
      ? 'stopped'
      : summaries.some((s) => s.failedRequests > 0)
        ? 'failed'
        : 'completed',
    iteration: last.iteration,
  };
}

export interface RunNotice {
  level: 'info' | 'success' | 'warning';
  text: string;
}

/** The notification at the end of a run. `ran` is the number of iterations actually run. */
export function runNotice(combined: RunSummary, iterations: number, ran: number): RunNotice {
  const many = iterations > 1;
  const { completedRequests: passed, failedRequests: failed, totalRequests: total } = combined;
  if (combined.status === 'stopped') {
    return {
      level: 'info',
      text: `Collection run stopped. ${passed} of ${total} requests completed${many ? ` across ${ran} iteration(s)` : ''}.`,
    };
  }
  if (failed === 0) {
    return {
      level: 'success',
      text: `Collection run completed successfully! All ${total} requests passed${many ? ` across ${iterations} iteration(s)` : ''}.`,
    };
  }
  return {
    level: 'warning',
    text: `Collection run completed with ${failed} failed requests out of ${total}${many ? ` across ${iterations} iteration(s)` : ''}.`,
  };
}

export function formatRunDuration(ms: number | null | undefined): string {
  if (ms == null || ms === 0) return '-';
  if (ms < 1000) return `${ms}ms`;
  return `${(ms / 1000).toFixed(2)}s`;
}
