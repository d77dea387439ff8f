import type { AuthConfig, BodyType, KeyValueRow } from '../../state/types';

// What the editor's tabs show and lock, read from the request; the host applies the same
// tests when it assembles the request.

export function isAuthEffective(auth: AuthConfig): boolean {
  switch (auth.type) {
    case 'basic':
      if ((auth.basicAuthMode ?? 'credentials') === 'encoded') return (auth.basicAuthToken ?? '') !== '';
      return (auth.basicAuth?.username ?? '') !== '' && (auth.basicAuth?.password ?? '') !== '';
    case 'bearer':
      return (auth.bearerToken ?? '') !== '';
    case 'oauth2':
      return (auth.oauth2?.accessToken ?? '') !== '';
    default:
      return false;
  }
}

export function hasManualAuthorization(headers: KeyValueRow[]): boolean {
  return headers.some((row) => row.enabled !== false && row.key.trim().toLowerCase() === 'authorization');
}

/** The first enabled Content-Type row's media type, or null. */
export function declaredContentType(headers: KeyValueRow[]): string | null {
  const row = headers.find((r) => r.enabled !== false && r.key.trim().toLowerCase() === 'content-type');
  if (row == null) return null;
  return (row.value ?? '').toLowerCase().split(';')[0]!.trim();
}

export const BODY_MODES: Array<{ value: BodyType; label: string }> = [
  { value: 'none', label: 'None' },
  { value: 'json', label: 'JSON' },
  { value: 'form-data', label: 'Form Data' },
  { value: 'x-www-form-urlencoded', label: 'URL Encoded' },
  { value: 'raw', label: 'Raw' },
  { value: 'binary', label: 'Binary' },
];

const TYPE_TO_MODE: Record<string, BodyType> = {
  'application/json': 'json',
  'application/x-www-form-urlencoded': 'x-www-form-urlencoded',
  'multipart/form-data': 'form-data',
  'application/octet-stream': 'binary',
};

/** A declared Content-Type allows None and the one mode that fits it; no declaration allows all. */
export function lockedBodyMode(headers: KeyValueRow[]): BodyType | null {
  const type = declaredContentType(headers);
  if (type == null) return null;
  return TYPE_TO_MODE[type] ?? 'raw';
}

/** The mode the Body tab must switch to, or null when the current one may stay. */
export function requiredBodyMode(method: string, mode: BodyType, headers: KeyValueRow[]): BodyType | null {
  if ((method === 'GET' || method === 'HEAD') && mode !== 'none') return 'none';
  if (method === 'GET' || method === 'HEAD') return null;
  const locked = lockedBodyMode(headers);
  if (locked != null && mode !== 'none' && mode !== locked) return locked;
  return null;
}

export function commonHeaders(method: string): KeyValueRow[] {
  const rows: KeyValueRow[] = [];
  if (method === 'POST' || method === 'PUT' || method === 'PATCH') {
    rows.push({ key: 'Content-Type', value: 'application/json', enabled: true });
  }
  rows.push({ key: 'Accept', value: 'application/json', enabled: true });
  rows.push({ key: 'User-Agent', value: 'Vorlent Client', enabled: true });
  return rows;
}

export interface AuthTag {
  text: string;
  color: 'green' | 'orange' | 'red' | 'default';
}

const TYPE_NAMES: Record<string, string> = { basic: 'Basic', bearer: 'Bearer', oauth2: 'Oauth2', apikey: 'Apikey' };

/** The tags of "What will be sent:". */
export function authSummary(auth: AuthConfig): AuthTag[] {
  const tags: AuthTag[] = [];
  if (auth.type === 'none') tags.push({ text: 'No Authorization Header', color: 'default' });
  else if (isAuthEffective(auth)) {
    if (auth.type === 'basic') tags.push({ text: 'Authorization: Basic ***', color: 'green' });
    else if (auth.type === 'bearer') tags.push({ text: 'Authorization: Bearer ***', color: 'green' });
    else tags.push({ text: `Authorization: ${auth.oauth2?.tokenType || 'Bearer'} ***`, color: 'green' });
  } else {
    tags.push({ text: `${TYPE_NAMES[auth.type] ?? auth.type} (incomplete)`, color: 'orange' });
  }
  if (auth.apiKeyEnabled === true) {
    const key = auth.apiKey;
    if ((key?.value ?? '') === '') tags.push({ text: 'API Key (empty value)', color: 'red' });
    else tags.push({ text: `${key!.key}: *** (${key!.in === 'query' ? 'Query' : 'Header'})`, color: 'green' });
  }
  return tags;
}

export const HEADER_NAMES = [
  'Accept',
  'Accept-Encoding',
  'Accept-Language',
  'Authorization',
  'Cache-Control',
  'Content-Length',
  'Content-Type',
  'Cookie',
  'Host',
  'Origin',
  'Referer',
  'User-Agent',
  'X-API-Key',
  'X-Requested-With',
];

const HEADER_VALUES: Record<string, string[]> = {
  accept: ['application/json', 'application/xml', 'text/html', 'text/plain', 'text/xml', '*/*'],
  'content-type': [
    'application/json',
    'application/x-www-form-urlencoded',
    'multipart/form-data',
    'application/octet-stream',
    'text/plain',
    'text/xml',
    'application/xml',
    'text/html',
  ],
  'cache-control': ['no-cache', 'no-store', 'max-age=0', 'must-revalidate'],
};

export function headerValueSuggestions(name: string): string[] {
  return HEADER_VALUES[name.trim().toLowerCase()] ?? [];
}
