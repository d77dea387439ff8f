import { currentGateway } from '../../bridge/gateway';
import { openFileDialog, uploadFile } from '../../bridge/commands';
import { errorText } from '../../bridge/host_ipc';

/** A file the request can name: a path the host reads when it sends. */
export interface ChosenFile {
  path: string;
  fileName: string;
}

/** The file name a path ends in, whichever separator the system used. */
export function lastSegment(path: string): string {
  const parts = path.includes('/') ? path.split('/') : path.split('\\');
  return parts[parts.length - 1] ?? path;
}

function readAsBase64(file: Blob): Promise<string> {
  // The browser's own encoder: no string of the whole file is built byte by byte here.
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => {
      const url = String(reader.result);
      resolve(url.slice(url.indexOf(',') + 1));
    };
    reader.onerror = () => reject(reader.error ?? new Error('The file could not be read'));
    reader.readAsDataURL(file);
  });
}

/** The host could not keep the file (too large, unreadable): its message is for the user. */
export class AttachError extends Error {}

/**
 * A file the browser holds (picked or dropped) gives its bytes but no path: the host keeps a
 * copy and the request names that copy.
 */
export async function attachBrowserFile(file: File): Promise<ChosenFile> {
  try {
    const gateway = currentGateway();
    // As bytes where the gateway can carry them: a 12 MB file as Base64 in JSON took seconds.
    if (gateway.upload != null) return (await gateway.upload(file.name, file)) as ChosenFile;
    return await uploadFile(file.name, await readAsBase64(file));
  } catch (error) {
    throw new AttachError(errorText(error));
  }
}

function pickInBrowser(): Promise<File | null> {
  return new Promise((resolve) => {
    const input = document.createElement('input');
    input.type = 'file';
    input.style.display = 'none';
    const done = (file: File | null) => {
      input.remove();
      resolve(file);
    };
    input.addEventListener('change', () => done(input.files?.[0] ?? null));
    input.addEventListener('cancel', () => done(null));
    document.body.appendChild(input);
    input.click();
  });
}

/**
 * One file chosen by the user: the window's own dialog, which gives a path, or in a browser
 * the browser's picker, whose file is handed to the host first. Null when nothing was chosen.
 */
export async function chooseFile(title: string): Promise<ChosenFile | null> {
  if (currentGateway().kind === 'desktop') {
    const chosen = await openFileDialog({ title, multiple: false });
    const path = Array.isArray(chosen) ? chosen[0] : chosen;
    return path == null ? null : { path, fileName: lastSegment(path) };
  }
  const file = await pickInBrowser();
  return file == null ? null : attachBrowserFile(file);
}
