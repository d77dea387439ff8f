import { useState } from 'react';
import { Alert, Button } from 'antd';
import { useAppSelector } from '../../state/hooks';
import { OPEN_ENVIRONMENTS_EVENT } from './missing_variables_dialog';

/**
 * Names the placeholders the host found no value for, before the user presses Send. Closing
 * it hides it for that list only: a new missing name brings it back.
 */
export function MissingVariablesBanner() {
  const missing = useAppSelector((s) => s.requestView.missingVariables);
  const environmentActive = useAppSelector((s) => s.requestView.environmentActive);
  const listed = missing.map((name) => `{{${name}}}`).join(', ');
  const [closedFor, setClosedFor] = useState<string | null>(null);

  if (missing.length === 0 || closedFor === listed) return null;
  return (
    <Alert
      type="warning"
      showIcon
      closable
      data-testid="missing-variables-banner"
      className="missing-variables-banner"
      onClose={() => setClosedFor(listed)}
      message={
        <span>
          Missing environment variables: <strong>{listed}</strong>
        </span>
      }
      description={
        environmentActive
          ? 'Set values in the Environments panel before sending.'
          : 'Select an environment or create one with these variables.'
      }
      action={
        <Button size="small" onClick={() => window.dispatchEvent(new Event(OPEN_ENVIRONMENTS_EVENT))}>
          Open Environments
        </Button>
      }
    />
  );
}
