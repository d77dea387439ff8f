import type { Environment, TypedVariable } from '../../state/types';

/**
 * A paste that looks like an address with a query is committed at once, so its query lands in
 * the Params rows without leaving the field; a cURL command is left to the import dialog. What
 * the commit stores is the host's decision.
 */
export function commitsOnPaste(pasted: string): boolean {
  return pasted.includes('?') && !pasted.includes('{{') && !/^\s*curl\s/i.test(pasted);
}

/** How many query pieces the notice counts once the host has moved the query into the rows. */
export function queryPieceCount(text: string): number {
  const address = text.split('#')[0] ?? '';
  if (!address.includes('?')) return 0;
  const query = address.slice(address.indexOf('?') + 1);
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
