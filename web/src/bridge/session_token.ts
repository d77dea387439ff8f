// `vorlent serve` hands the browser a URL carrying a per-run token. The page keeps it for
// the tab's lifetime and takes it out of the address bar so it does not end up in
// bookmarks, screenshots or the history list.

export const TOKEN_STORAGE_KEY = 'vorlent.token';
const TOKEN_PARAM = 'token';

// Used only when sessionStorage refuses (privacy modes); the token then lives as long as
// the page instead of the tab.
let memoryToken: string | null = null;

function readStored(): string | null {
  try {
    return window.sessionStorage.getItem(TOKEN_STORAGE_KEY);
  } catch {
    return null;
  }
}

function store(token: string): void {
  memoryToken = token;
  try {
    window.sessionStorage.setItem(TOKEN_STORAGE_KEY, token);
  } catch {
    // memoryToken already holds it
  }
}

/** Moves a `token` query parameter from the address bar into session storage. */
export function captureSessionToken(): void {
  const url = new URL(window.location.href);
  if (!url.searchParams.has(TOKEN_PARAM)) return;
  const token = url.searchParams.get(TOKEN_PARAM) ?? '';
  if (token !== '') store(token);
  url.searchParams.delete(TOKEN_PARAM);
  window.history.replaceState(window.history.state, '', url.pathname + url.search + url.hash);
}

export function sessionToken(): string | null {
  return readStored() ?? memoryToken;
}
