// Small display rules shared by the editor, the response viewer and the history panel.

const BULLET = '•';

/** Response size as the metadata bar shows it: bytes, then KB and MB with two decimals. */
export function formatResponseSize(bytes: number): string {
  if (bytes > 1048576) return `${(bytes / 1048576).toFixed(2)} MB`;
  if (bytes > 1024) return `${(bytes / 1024).toFixed(2)} KB`;
  return `${bytes} B`;
}

/** History rows are tighter: one decimal and no blank before the unit. */
export function formatHistorySize(bytes: number): string {
  if (bytes > 1048576) return `${(bytes / 1048576).toFixed(1)}MB`;
  if (bytes > 1024) return `${(bytes / 1024).toFixed(1)}KB`;
  return `${bytes}B`;
}

/** antd tag colour of a status class; 0 (no exchange) and the odd ones stay grey. */
export function statusColor(status: number | null | undefined): string {
  if (status == null) return 'default';
  if (status >= 200 && status < 300) return 'green';
  if (status >= 300 && status < 400) return 'blue';
  if (status >= 400 && status < 500) return 'orange';
  if (status >= 500 && status < 600) return 'red';
  return 'default';
}

/** Colour of a duration: slow answers stand out. */
export function durationColor(ms: number): 'green' | 'orange' | 'red' {
  if (ms > 3000) return 'red';
  if (ms > 1000) return 'orange';
  return 'green';
}

const VENDOR_KEY_PREFIXES = ['sk-', 'pk-'];
const OWN_TOKEN_PREFIX = 'kestrine_';

/** A credential shown without giving it away: enough of both ends to tell keys apart. */
export function maskApiKey(value: string): string {
  // Counted in code points, so a bullet stands for one character the user typed.
  const chars = Array.from(value);
  const length = chars.length;
  if (length <= 8) return value;
  if (VENDOR_KEY_PREFIXES.some((prefix) => value.startsWith(prefix))) {
    return chars.slice(0, 7).join('') + BULLET.repeat(length - 7);
  }
  if (value.startsWith(OWN_TOKEN_PREFIX)) {
    const parts = value.split('_');
    if (parts.length >= 3) return `${parts[0]}_${parts[1]}_${BULLET.repeat(32)}`;
  }
  const head = Math.min(8, Math.floor(length * 0.3));
  const hidden = length - head - 4;
  if (hidden < 4) return chars.slice(0, 8).join('') + BULLET.repeat(length - 8);
  return chars.slice(0, head).join('') + BULLET.repeat(hidden) + chars.slice(length - 4).join('');
}

/** "3 minutes ago" and the like, for history rows. */
export function relativeTime(timestamp: number, now: number): string {
  const seconds = Math.round((now - timestamp) / 1000);
  if (seconds < 45) return 'just now';
  const minutes = Math.round(seconds / 60);
  if (minutes < 60) return minutes === 1 ? 'a minute ago' : `${minutes} minutes ago`;
  const hours = Math.round(minutes / 60);
  if (hours < 24) return hours === 1 ? 'an hour ago' : `${hours} hours ago`;
  const days = Math.round(hours / 24);
  return days === 1 ? 'a day ago' : `${days} days ago`;
}

/** The shortcut hint for this platform: the Command sign on a Mac, Ctrl elsewhere. */
export function isMacPlatform(platform: string = navigator.platform): boolean {
  return platform.toUpperCase().includes('MAC');
}
