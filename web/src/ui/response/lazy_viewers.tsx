import { lazy, Suspense } from 'react';
import type { CodeViewProps } from './code_view';

// The code viewer and the JSON tree carry the editor library and the virtualiser: about half of
// the workspace's script. Nothing shows them until a response arrives, so the editor comes up
// without them and they load while the user types.
const loadCodeView = () => import('./code_view');
const loadJsonTree = () => import('./json_tree');

const CodeViewImpl = lazy(() => loadCodeView().then((m) => ({ default: m.CodeView })));
const JsonTreeImpl = lazy(() => loadJsonTree().then((m) => ({ default: m.JsonTree })));

/** Fetches both viewers ahead of the first response. */
export function prefetchViewers(): void {
  void loadCodeView().catch(() => undefined);
  void loadJsonTree().catch(() => undefined);
}

export function CodeView(props: CodeViewProps) {
  return (
    <Suspense fallback={<div className="code-view" style={{ height: props.height ?? '100%' }} />}>
      <CodeViewImpl {...props} />
    </Suspense>
  );
}

export function JsonTree(props: { value: unknown; height?: number | string }) {
  return (
    <Suspense fallback={<div style={{ height: props.height ?? '100%' }} />}>
      <JsonTreeImpl {...props} />
    </Suspense>
  );
}
