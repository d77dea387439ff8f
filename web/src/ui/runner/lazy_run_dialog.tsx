import { lazy, Suspense } from 'react';
import type { Collection } from '../../generated/wire';
import './runner.css';

// The runner's script loads when a run is first asked for.
const RunDialogImpl = lazy(() => import('./run_dialog').then((m) => ({ default: m.RunDialog })));

/** The Run Collection dialog; mount it per opening (the form starts afresh). */
export function RunDialog(props: { collection: Collection; onClose(): void }) {
  return (
    <Suspense fallback={null}>
      <RunDialogImpl {...props} />
    </Suspense>
  );
}
