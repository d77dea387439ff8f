import { useState } from 'react';
import { Alert, Button, Flex, List, Spin, Typography } from 'antd';
import { CheckCircleFilled, CloseCircleFilled, LoadingOutlined } from '@ant-design/icons';
import { runNetworkCheck, type DiagnosticResult, type NetworkCheck } from '../../bridge/commands';
import { errorText } from '../../bridge/host_ipc';

const CHECKS: Array<[NetworkCheck, string]> = [
  ['connectivity', 'Network Connectivity'],
  ['tls', 'SSL/TLS Certificate'],
  ['headers', 'Browser Headers Check'],
  ['oauth', 'OAuth Compatibility'],
];

function StateIcon({ status }: { status: DiagnosticResult['status'] }) {
  if (status === 'running') return <Spin size="small" indicator={<LoadingOutlined spin />} />;
  if (status === 'pass') return <CheckCircleFilled style={{ color: '#52c41a' }} aria-label="passed" />;
  if (status === 'fail') return <CloseCircleFilled style={{ color: '#ff4d4f' }} aria-label="failed" />;
  return <span className="diagnostic-pending" aria-label="pending" />;
}

/** Sends the checks one after another through the host's transport, as user requests go. */
export function NetworkDiagnostics() {
  const [results, setResults] = useState<DiagnosticResult[] | null>(null);
  const [running, setRunning] = useState(false);

  const run = async () => {
    setRunning(true);
    let current: DiagnosticResult[] = CHECKS.map(([, name]) => ({ name, status: 'pending', message: '' }));
    setResults(current);
    for (const [index, [check, name]] of CHECKS.entries()) {
      current = current.map((row, i) => (i === index ? { ...row, status: 'running' } : row));
      setResults(current);
      let outcome: DiagnosticResult;
      try {
        outcome = await runNetworkCheck(check);
      } catch (failure) {
        // One failing check never stops the ones after it.
        outcome = { name, status: 'fail', message: errorText(failure) };
      }
      current = current.map((row, i) => (i === index ? outcome : row));
      setResults(current);
    }
    setRunning(false);
  };

  const finished = results !== null && !running;
  const allPassed = finished && results.every((row) => row.status === 'pass');

  return (
    <Flex vertical gap={12} data-testid="network-diagnostics">
      <Flex justify="space-between" align="center">
        <Typography.Text strong>Enterprise Compatibility Diagnostics</Typography.Text>
        <Button type="primary" size="small" loading={running} onClick={() => void run()}>
          {running ? 'Running...' : 'Run Tests'}
        </Button>
      </Flex>
      {results === null ? (
        <Alert
          type="info"
          showIcon
          message="Click 'Run Tests' to check enterprise network compatibility"
          description="This will test SSL/TLS certificates, header filtering, and OAuth compatibility."
        />
      ) : (
        <List
          size="small"
          dataSource={results}
          renderItem={(row) => (
            <List.Item>
              <Flex gap={10} align="start">
                <div style={{ width: 16, paddingTop: 3 }}>
                  <StateIcon status={row.status} />
                </div>
                <Flex vertical>
                  <Typography.Text strong>{row.name}</Typography.Text>
                  {row.message !== '' && (
                    <Typography.Text {...(row.status === 'pass' ? { type: 'success' } : row.status === 'fail' ? { type: 'danger' } : {})}>
                      {row.message}
                    </Typography.Text>
                  )}
                  {row.details !== undefined && (
                    <Typography.Text type="secondary" style={{ fontSize: 12 }}>
                      {row.details}
                    </Typography.Text>
                  )}
                </Flex>
              </Flex>
            </List.Item>
          )}
        />
      )}
      {finished &&
        (allPassed ? (
          <Alert type="success" showIcon message="All tests passed! Vorlent is ready for enterprise use." />
        ) : (
          <Alert
            type="warning"
            showIcon
            message="Some tests failed"
            description="Review the failed tests above. If you're on a corporate network, you may need IT support to resolve certificate issues."
          />
        ))}
    </Flex>
  );
}
