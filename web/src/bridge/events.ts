import { desktopIpc } from './host_ipc';
import { captureSessionToken, sessionToken } from './session_token';

export type EventCallback = (payload: unknown) => void;
export type Unlisten = () => void;

export const EVENTS_PATH = '/api/events';

// In a served page all listeners share one stream; it is opened with the first listener
// and closed with the last, so an idle page holds no connection.
let stream: EventSource | null = null;
let streamListeners = 0;

function openStream(): EventSource {
  if (stream == null) {
    captureSessionToken();
    const token = sessionToken() ?? '';
    stream = new EventSource(`${EVENTS_PATH}?token=${encodeURIComponent(token)}`);
  }
  return stream;
}

function listenServed(event: string, cb: EventCallback): Unlisten {
  const source = openStream();
  streamListeners += 1;
  const handler = (message: Event) => {
    const data = (message as MessageEvent<unknown>).data;
    let payload: unknown;
    try {
      payload = typeof data === 'string' ? JSON.parse(data) : data;
    } catch {
      console.warn(`Dropped host event "${event}": its data is not JSON`);
      return;
    }
    cb(payload);
  };
  source.addEventListener(event, handler);

  let active = true;
  return () => {
    if (!active) return;
    active = false;
    source.removeEventListener(event, handler);
    streamListeners -= 1;
    if (streamListeners === 0 && stream === source) {
      source.close();
      stream = null;
    }
  };
}

/** Subscribes to a host event; the returned function ends the subscription. */
export function listen(event: string, cb: EventCallback): Unlisten {
  const ipc = desktopIpc();
  if (ipc != null) {
    let active = true;
    const unlisten = ipc.listen(event, (payload) => {
      if (active) cb(payload);
    });
    return () => {
      if (!active) return;
      active = false;
      unlisten();
    };
  }
  return listenServed(event, cb);
}

export function resetEventsForTests(): void {
  stream?.close();
  stream = null;
  streamListeners = 0;
}
