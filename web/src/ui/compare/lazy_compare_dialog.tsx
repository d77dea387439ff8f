import { lazy, Suspense } from 'react';
import type { CompareStart } from './compare_dialog';

export type { CompareStart } from './compare_dialog';

// Nothing shows the dialog until the user asks for a comparison: its script loads then.
const CompareDialogImpl = lazy(() => import('./compare_dialog').then((m) => ({ default: m.CompareDialog })));

/** The Compare Responses dialog; mount it per opening (it starts from `start`). */
export function CompareDialog(props: { start: CompareStart; onClose(): void }) {
  return (
    <Suspense fallback={null}>
      <CompareDialogImpl {...props} />
    </Suspense>
  );
}
