import { saveFileDialog, writeTextFile, type ExportedFile } from '../../bridge/commands';
import { browserDownload } from '../response/downloads';

export type SaveResult = 'saved' | 'downloaded' | 'cancelled';

function extensionOf(name: string): string {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(dot + 1) : '';
}

/**
 * Saves a file the host made: through the window's save dialog, or, where there is no dialog
 * (the served page) or the write fails, as a browser download.
 */
export async function saveExportedFile(file: ExportedFile): Promise<SaveResult> {
  try {
    const ext = extensionOf(file.fileName);
    const filters = ext === '' ? [] : [{ name: ext === 'json' ? 'JSON' : ext.toUpperCase(), extensions: [ext] }];
    const path = await saveFileDialog({ defaultPath: file.fileName, filters });
    if (path == null) return 'cancelled';
    await writeTextFile(path, file.contents);
    return 'saved';
  } catch {
    // No dialog in a browser tab, or the write failed: the browser keeps the file instead.
  }
  browserDownload(file.fileName, new Blob([file.contents], { type: file.contentType }));
  return 'downloaded';
}
