import type { AuthConfig, BodyType, KeyValueRow, RequestView } from '../../state/types';

// What the editor's tabs offer and how they word the host's verdicts. Whether authentication
// is effective, which mode the body is locked to and which headers are masked are the host's
// (`requestView`); nothing here decides them again.

export const BODY_MODES: Array<{ value: BodyType; label: string }> = [
  { value: 'none', label: 'None' },
  { value: 'json', label: 'JSON' },
  { value: 'form-data', label: 'Form Data' },
  { value: 'x-www-form-urlencoded', label: 'URL Encoded' },
  { value: 'raw', label: 'Raw' },
  { value: 'binary', label: 'Binary' },
];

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

/** The tags of "What will be sent:", from the host's verdicts on the authentication. */
export function authSummary(auth: AuthConfig, view: Pick<RequestView, 'authEffective' | 'apiKeyEffective'>): AuthTag[] {
  const tags: AuthTag[] = [];
  if (auth.type === 'none') tags.push({ text: 'No Authorization Header', color: 'default' });
  else if (view.authEffective) {
    if (auth.type === 'basic') tags.push({ text: 'Authorization: Basic ***', color: 'green' });
    else if (auth.type === 'bearer') tags.push({ text: 'Authorization: Bearer ***', color: 'green' });
    else tags.push({ text: `Authorization: ${auth.oauth2?.tokenType || 'Bearer'} ***`, color: 'green' });
  } else {
    tags.push({ text: `${TYPE_NAMES[auth.type] ?? auth.type} (incomplete)`, color: 'orange' });
  }
  if (auth.apiKeyEnabled === true) {
    const key = auth.apiKey;
    if (!view.apiKeyEffective) tags.push({ text: 'API Key (empty value)', color: 'red' });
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
