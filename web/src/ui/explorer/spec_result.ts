import type { SpecIndex, SpecIssue } from '../../bridge/commands';

/** "1 error", "3 errors": a count and its word, with an s for any count but one. */
export function counted(n: number, word: string): string {
  return `${n} ${word}${n === 1 ? '' : 's'}`;
}

/** The figures under a parsed document's name: what importing it would bring in. */
export interface IndexSummary {
  servers: Array<{ url: string; description?: string }>;
  contentTypes: string[];
  bodyRequired: number;
  requiredHeaders: number;
}

export function summariseIndex(index: SpecIndex): IndexSummary {
  const contentTypes = new Set<string>();
  let bodyRequired = 0;
  let requiredHeaders = 0;
  for (const op of index.operations) {
    const body = op.requestBody;
    if (body != null) {
      for (const type of Object.keys(body.content ?? {})) contentTypes.add(type);
      if (body.required) bodyRequired += 1;
    }
    if (op.parameters.some((p) => p.in === 'header' && p.required)) requiredHeaders += 1;
  }
  return { servers: index.servers.slice(0, 3), contentTypes: [...contentTypes], bodyRequired, requiredHeaders };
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
