import { saveFileDialog, writeTextFile, type ExportedFile } from '../../bridge/commands';
import { browserDownload } from '../response/downloads';

/**
 * Saves an exported file where the user picks (the window's save dialog); a page outside the
 * window gets a browser download. Answers false when the user cancelled the dialog.
 */
export async function saveExportedFile(file: ExportedFile): Promise<boolean> {
  const dot = file.fileName.lastIndexOf('.');
  const extension = dot > 0 ? file.fileName.slice(dot + 1) : '';
  let path: string | null;
  try {
    const filters = extension !== '' ? [{ name: extension.toUpperCase(), extensions: [extension] }] : [];
    path = await saveFileDialog({ defaultPath: file.fileName, filters });
  } catch {
    // No dialog here (a browser on another machine, no display): the browser saves it.
    browserDownload(file.fileName, new Blob([file.contents], { type: file.contentType }));
    return true;
  }
  if (path == null) return false;
  await writeTextFile(path, file.contents);
  return true;
}
