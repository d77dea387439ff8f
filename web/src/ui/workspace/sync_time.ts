/** When the linked folder was last read, as the status indicator words it. */
export function syncTimeText(time: number | null, now: number): string {
  if (time == null) return 'Never';
  const seconds = Math.floor((now - time) / 1000);
  if (seconds < 60) return 'Just now';
  const minutes = Math.floor(seconds / 60);
  if (minutes < 60) return `${minutes}m ago`;
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return `${hours}h ago`;
  return new Date(time).toLocaleDateString();
}

/** The folder's own name: the last component of its path. */
export function folderName(path: string): string {
  const trimmed = path.replace(/[/\\]+$/, '');
  const parts = trimmed.split(/[/\\]/);
  return parts[parts.length - 1] || path;
}
