import { invoke } from './gateway';
import type { RequestSpec, ResponseRecord } from '../state/types';

// The host commands the screens call, with their argument and reply shapes in one place.

export interface UnresolvedVariable {
  variable: string;
  location: string;
}

export type SendOutcomeKind = 'sent' | 'failed' | 'refused' | 'missingVariables' | 'cancelled';

export interface SendOutcome {
  outcome: SendOutcomeKind;
  response?: ResponseRecord | null;
  entryId?: string;
  unresolved?: UnresolvedVariable[];
  environmentName?: string | null;
}

export function sendCurrentRequest(autoSend = false): Promise<SendOutcome> {
  return invoke<SendOutcome>('send_current_request', { autoSend });
}

export function cancelCurrentRequest(): Promise<void> {
  return invoke<null>('cancel_current_request', {}).then(() => undefined);
}

export function historyToRequest(entryId: string): Promise<RequestSpec> {
  return invoke<RequestSpec>('history_to_request', { entryId });
}

export type CurlShell = 'unix' | 'powershell' | 'cmd';

/** The edited request, resolved against the active environment, as a cURL command. */
export function curlForCurrentRequest(multiline: boolean): Promise<string> {
  return invoke<string>('curl_current_request', { multiline });
}

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export function openFileDialog(options: {
  title?: string;
  multiple?: boolean;
  directory?: boolean;
  filters?: DialogFilter[];
}): Promise<string | string[] | null> {
  return invoke<string | string[] | null>('dialog_open', { options });
}

export function saveFileDialog(options: { defaultPath: string; filters?: DialogFilter[] }): Promise<string | null> {
  return invoke<string | null>('dialog_save', { options });
}

export function writeTextFile(path: string, contents: string): Promise<void> {
  return invoke('write_file', { path, contents }).then(() => undefined);
}

export function writeBinaryFile(path: string, base64: string): Promise<void> {
  return invoke('write_binary_file', { path, contents: base64 }).then(() => undefined);
}

export interface KeyValuePair {
  key: string;
  value: string;
}

/** The request preview: the edited request resolved against the active environment, masked. */
export interface RequestPreview {
  unresolved: string[];
  environment: string;
  method: string;
  methodColor: string;
  url: string;
  bodyType: string;
  headers: KeyValuePair[];
  queryParams: KeyValuePair[];
  authType: string;
  authDetails: KeyValuePair[];
  body: string | null;
  curlCommand: string;
}

export function requestPreview(): Promise<RequestPreview> {
  return invoke<RequestPreview>('request_preview', {});
}

export type ImportRequestFormat = 'curl' | 'postman' | 'openapi';

/** Pasted text as the request for the editor; rejects with the Import Request dialog's error text. */
export function importRequest(format: ImportRequestFormat, text: string): Promise<RequestSpec> {
  return invoke<RequestSpec>('import_request', { format, text });
}

export type StatusFilter = 'errors' | '2xx' | '3xx' | '4xx' | '5xx';

/** The history panel's filters, as `history_query` reads them. */
export interface HistoryFilters {
  favoritesOnly: boolean;
  search: string;
  method: string | null;
  status: StatusFilter | null;
  /** Inclusive bounds in ms since the epoch; null for an open end. */
  from: number | null;
  to: number | null;
  tags: string[];
  newestFirst: boolean;
}

/** Ids of the history entries the filters leave visible, in the order the list shows them. */
export function historyQueryIds(filters: HistoryFilters): Promise<string[]> {
  return invoke<string[]>('history_query', { filters, idsOnly: true });
}

// ---------------------------------------------------------------------------------------------
// Response bodies stay out of the mirrored state; a screen asks for the one it shows.

/** The cached response body of a history entry, or null when it is not (or no longer) cached. */
export function historyResponseBody(entryId: string): Promise<string | null> {
  return invoke<string | null>('history_response_body', { entryId });
}
