import { saveFileDialog, writeBinaryFile, writeTextFile } from '../../bridge/commands';
import type { ResponseRecord } from '../../state/types';
import { binaryExtension, getHeader, mimeForExtension } from './content';

export interface Notify {
  success(text: string): void;
  error(text: string): void;
}

/** Hands a file to the browser's own download. */
export function browserDownload(name: string, blob: Blob): void {
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

/** Saves text through the host's dialog; a page outside the window gets a browser download. */
export async function downloadText(baseName: string, extension: string, text: string, notify: Notify): Promise<void> {
  const name = baseName + extension;
  try {
    const ext = extension.replace('.', '');
    const path = await saveFileDialog({ defaultPath: name, filters: [{ name: ext.toUpperCase(), extensions: [ext] }] });
    if (path == null) return;
    await writeTextFile(path, text);
    notify.success(`Saved to ${path}`);
    return;
  } catch {
    // No dialog here (a browser on another machine, no display): the browser saves it.
  }
  try {
    const blob = new Blob([text], { type: mimeForExtension(extension) });
    browserDownload(name, blob);
    notify.success(`Downloaded ${name} (${(blob.size / 1024).toFixed(1)} KB)`);
  } catch (error) {
    console.error('Failed to download response:', error);
    notify.error('Failed to download response');
  }
}

export async function downloadBinary(response: ResponseRecord, notify: Notify): Promise<void> {
  const contentType = getHeader(response.metadata.headers, 'content-type') ?? 'application/octet-stream';
  const extension = binaryExtension(contentType);
  const name = response.metadata.fileName ?? `response${extension}`;
  try {
    const filters = extension !== '' ? [{ name: contentType, extensions: [extension.slice(1)] }] : [];
    const path = await saveFileDialog({ defaultPath: name, filters });
    if (path == null) return;
    await writeBinaryFile(path, response.body);
    notify.success(`Saved to ${path}`);
    return;
  } catch {
    // Fall through to the browser.
  }
  try {
    const bytes = Uint8Array.from(atob(response.body), (c) => c.charCodeAt(0));
    browserDownload(name, new Blob([bytes], { type: contentType }));
    notify.success(`Downloaded ${name}`);
  } catch (error) {
    console.error('Failed to download binary:', error);
    notify.error('Failed to download file');
  }
}
