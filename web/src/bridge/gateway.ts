import { desktopIpc, errorText, isDesktopHost } from './host_ipc';
import { captureSessionToken, sessionToken } from './session_token';

export type CommandArgs = Record<string, unknown>;

export interface Gateway {
  readonly kind: 'desktop' | 'served';
  invoke(name: string, args: CommandArgs): Promise<unknown>;
  /**
   * Hands the host a file's bytes as they are, where the gateway can (the served page posts
   * them); answers what `upload_file` answers. Absent: the page sends them through `upload_file`.
   */
  upload?(name: string, file: Blob): Promise<unknown>;
}

export const TOKEN_HEADER = 'X-Vorlent-Token';
export const INVOKE_PATH = '/api/invoke';
export const UPLOAD_PATH = '/api/upload';

export function createDesktopGateway(): Gateway {
  return {
    kind: 'desktop',
    invoke(name, args) {
      // Looked up per call: the shell may replace or withdraw the object while the page lives.
      const ipc = desktopIpc();
      if (ipc == null || typeof ipc.invoke !== 'function') {
        return Promise.reject(new Error(`Host bridge is not available for command "${name}"`));
      }
      return ipc.invoke(name, args);
    },
  };
}

type FetchFn = (input: string, init: RequestInit) => Promise<Response>;

interface InvokeReply {
  ok: boolean;
  value?: unknown;
  error?: unknown;
}

function isInvokeReply(body: unknown): body is InvokeReply {
  return typeof body === 'object' && body !== null && typeof (body as { ok?: unknown }).ok === 'boolean';
}

export function createServedGateway(fetchFn: FetchFn = (input, init) => fetch(input, init)): Gateway {
  captureSessionToken();
  const post = async (what: string, path: string, contentType: string, body: BodyInit): Promise<unknown> => {
    const headers: Record<string, string> = { 'Content-Type': contentType };
    const token = sessionToken();
    if (token != null) headers[TOKEN_HEADER] = token;

    let response: Response;
    try {
      // The token header is the only credential; no cookie is ever needed.
      response = await fetchFn(path, { method: 'POST', headers, body, credentials: 'omit' });
    } catch (error) {
      throw new Error(`Host unreachable while running "${what}": ${errorText(error)}`);
    }

    const text = await response.text();
    if (response.status !== 200) {
      const detail = text.trim();
      throw new Error(detail !== '' ? detail : `Host answered HTTP ${response.status} to "${what}"`);
    }
    let reply: unknown;
    try {
      reply = JSON.parse(text);
    } catch {
      throw new Error(`Host sent an unreadable reply to "${what}"`);
    }
    if (!isInvokeReply(reply)) throw new Error(`Host sent an unreadable reply to "${what}"`);
    if (!reply.ok) throw new Error(typeof reply.error === 'string' ? reply.error : errorText(reply.error));
    return reply.value ?? null;
  };
  return {
    kind: 'served',
    invoke: (name, args) => post(name, INVOKE_PATH, 'application/json', JSON.stringify({ name, args })),
    upload: (name, file) => post('upload_file', `${UPLOAD_PATH}?name=${encodeURIComponent(name)}`, 'application/octet-stream', file),
  };
}

let selection: { desktop: boolean; gateway: Gateway } | null = null;

/** The gateway for the host the page sits in right now, rebuilt whenever that changed. */
export function currentGateway(): Gateway {
  const desktop = isDesktopHost();
  if (selection == null || selection.desktop !== desktop) {
    selection = { desktop, gateway: desktop ? createDesktopGateway() : createServedGateway() };
  }
  return selection.gateway;
}

/** Runs a host command. Rejects with an Error whose message is the host's error text. */
export function invoke<T = unknown>(name: string, args: CommandArgs = {}): Promise<T> {
  let gateway: Gateway;
  try {
    gateway = currentGateway();
  } catch (error) {
    return Promise.reject(error instanceof Error ? error : new Error(errorText(error)));
  }
  return gateway.invoke(name, args).then(
    (value) => value as T,
    (error: unknown) => {
      throw error instanceof Error ? error : new Error(errorText(error));
    },
  );
}

/** Forgets the chosen implementation; tests use it to start from a clean page. */
export function resetGatewayForTests(): void {
  selection = null;
}
