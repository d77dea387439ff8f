import type { Environment, TypedVariable } from '../../state/types';

/** A typed URL with a query and no placeholders has its query moved into the Params rows. */
export function extractsQuery(text: string): boolean {
  return text.includes('?') && !text.includes('{{');
}

/** How many query pieces the Params tab will receive, for the notice. */
export function queryPieceCount(text: string): number {
  if (!text.includes('?')) return 0;
  const query = text.slice(text.indexOf('?') + 1).split('#')[0] ?? '';
  return query.split('&').filter((piece) => piece !== '').length;
}

export function extractionNotice(count: number): string {
  return `Extracted ${count} query param${count > 1 ? 's' : ''} to Params tab`;
}

export function variableValue(environment: Environment | undefined, name: string): string | undefined {
  const entry: string | TypedVariable | undefined = environment?.variables[name];
  if (entry == null) return undefined;
  return typeof entry === 'string' ? entry : entry.value;
}

export interface UrlSegment {
  text: string;
  /** The name inside the braces, for a placeholder. */
  variable?: string;
}

/** Splits a URL into plain text and `{{name}}` placeholders, for the coloured overlay. */
export function splitPlaceholders(text: string): UrlSegment[] {
  const segments: UrlSegment[] = [];
  const pattern = /\{\{([^{}]+)\}\}/g;
  let last = 0;
  for (let match = pattern.exec(text); match != null; match = pattern.exec(text)) {
    if (match.index > last) segments.push({ text: text.slice(last, match.index) });
    segments.push({ text: match[0], variable: match[1]!.trim() });
    last = match.index + match[0].length;
  }
  if (last < text.length) segments.push({ text: text.slice(last) });
  return segments;
}
