import { Alert } from 'antd';

/** The Folder (Git) tabs: the workspace folder feature brings their action. */
export function LaterFolderTab({ title, what }: { title: string; what: string }) {
  return <Alert type="info" showIcon message={title} description={`${what} arrives with the workspace folder feature; there is no action here yet.`} />;
}
