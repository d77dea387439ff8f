import type { SpecIssue } from '../../bridge/commands';

/** "1 error", "3 errors": a count and its word, with an s for any count but one. */
export function counted(n: number, word: string): string {
  return `${n} ${word}${n === 1 ? '' : 's'}`;
}

/** The issues the result area lists: the first errors and the first warnings, with their totals. */
export function issueBoxes(issues: SpecIssue[]): { errors: string[]; errorCount: number; warnings: string[]; warningCount: number } {
  const errors = issues.filter((i) => i.level === 'error');
  const warnings = issues.filter((i) => i.level === 'warning');
  return {
    errors: errors.slice(0, 5).map((i) => i.message),
    errorCount: errors.length,
    warnings: warnings.slice(0, 3).map((i) => i.message),
    warningCount: warnings.length,
  };
}
