import { useEffect, useMemo, useRef, useState } from 'react';
import { useVirtualizer } from '@tanstack/react-virtual';
import { Alert, App, Button, Flex, Form, InputNumber, Modal, Progress, Result, Select, Space, Spin, Statistic, Switch, Typography } from 'antd';
import { cancelRun, runCollection, type RequestResult, type RunSummary } from '../../bridge/commands';
import { listen } from '../../bridge/events';
import { errorText } from '../../bridge/host_ipc';
import type { Collection, EventPayloads, TreeItem } from '../../generated/wire';
import { useAppSelector } from '../../state/hooks';
import { closingResults, formatRunDuration, mergeProgress, runProgress } from './run_logic';

const countRequests = (items: readonly TreeItem[]): number =>
  items.reduce((total, item) => total + ('items' in item ? countRequests(item.items) : 1), 0);

interface Choices {
  environmentId: string | null;
  iterations: number;
  delaySeconds: number;
  stopOnError: boolean;
  parallel: boolean;
}

/** A run's results as the progress events brought them: iterations done, and the one going on. */
interface Streamed {
  finished: RunSummary[];
  current: RunSummary | null;
}
const NOTHING_STREAMED: Streamed = { finished: [], current: null };

type Phase = { kind: 'form' } | { kind: 'running'; runId: string | null; stopping: boolean } | { kind: 'result'; summary: RunSummary | null };

// Plain marks, no component per line: a run streams thousands of lines and each mounted
// component (icons, tags, text with its styles) cost a stall when a screenful was drawn at once.
const RESULT_MARK: Record<RequestResult['status'], string> = {
  success: '\u2714',
  failed: '\u2716',
  running: '\u2026',
  skipped: '\u2013',
};

// One line without an error; lines with one are measured as drawn.
const RESULT_LINE_HEIGHT = 35;

function ResultLine({ result, index, start, measure }: { result: RequestResult; index: number; start: number; measure(element: Element | null): void }) {
  return (
    <li className="run-result" data-testid="run-result" data-index={index} ref={measure} style={{ transform: `translateY(${start}px)` }}>
      <span className="run-result-line">
        <span className={`run-mark run-mark-${result.status}`} aria-hidden>
          {RESULT_MARK[result.status]}
        </span>
        <strong>{result.requestName}</strong>
        <span className={`run-tag run-tag-${result.status}`}>{result.status.toUpperCase()}</span>
        <span className="run-faint">{formatRunDuration(result.duration)}</span>
        {result.response != null && (
          <span className="run-faint">
            Status: {result.response.status} | Size: {result.response.metadata.size_bytes}B
          </span>
        )}
      </span>
      {result.error != null && result.error !== '' && <span className="run-error">{result.error}</span>}
    </li>
  );
}

/** The lines of a run that may have thousands: only the ones in view are drawn. */
function ResultList({ results }: { results: readonly RequestResult[] }) {
  const scroller = useRef<HTMLDivElement>(null);
  const virtualizer = useVirtualizer({
    count: results.length,
    getScrollElement: () => scroller.current,
    estimateSize: () => RESULT_LINE_HEIGHT,
    // A line's first measure would read its height at once, forcing a layout of the whole page
    // for every screenful drawn; the size the resize observer reports after the frame is used
    // instead, and until then the last size known, or one line's.
    measureElement: (element, entry, instance) => {
      const box = entry?.borderBoxSize?.[0];
      if (box != null) return Math.round(box.blockSize);
      return instance.itemSizeCache.get(instance.options.getItemKey(instance.indexFromElement(element))) ?? RESULT_LINE_HEIGHT;
    },
    overscan: 8,
    initialRect: { width: 600, height: 400 },
  });
  return (
    <div ref={scroller} className="run-results-scroll">
      <ul className="run-results" aria-label="Request Results" style={{ height: virtualizer.getTotalSize() }}>
        {virtualizer.getVirtualItems().map((row) => {
          const result = results[row.index];
          if (result == null) return null;
          return <ResultLine key={`${result.requestId}:${row.index}`} result={result} index={row.index} start={row.start} measure={virtualizer.measureElement} />;
        })}
      </ul>
    </div>
  );
}

function RunResult({ summary, onRunAgain }: { summary: RunSummary | null; onRunAgain(): void }) {
  const total = summary?.totalRequests ?? 0;
  const failed = summary?.failedRequests ?? 0;
  const title = total === 0 ? 'No Requests to Run' : failed === 0 ? 'All Tests Passed!' : 'Some Tests Failed';
  return (
    <Flex vertical gap={12} className="run-result-body">
      <Result
        status={total === 0 ? 'info' : failed === 0 ? 'success' : 'warning'}
        title={title}
        subTitle={
          <Flex vertical>
            <span>
              Completed {summary?.completedRequests ?? 0} of {total} requests
            </span>
            <span>Total duration: {formatRunDuration(summary?.totalDuration)}</span>
          </Flex>
        }
        extra={<Button onClick={onRunAgain}>Run Again</Button>}
      />
      {summary != null && summary.results.length > 0 && (
        <>
          <Typography.Title level={5}>Request Results</Typography.Title>
          <ResultList results={summary.results} />
        </>
      )}
    </Flex>
  );
}

/** "Run Collection: <name>": every request of the collection, with progress and a summary. Mount it per opening. */
export function RunDialog({ collection, onClose }: { collection: Collection; onClose(): void }) {
  const { message } = App.useApp();
  const environments = useAppSelector((state) => state.environment.environments);
  const activeEnvironmentId = useAppSelector((state) => state.environment.activeEnvironmentId);
  const total = useMemo(() => countRequests(collection.items), [collection.items]);
  const [choices, setChoices] = useState<Choices>(() => ({
    environmentId: activeEnvironmentId,
    iterations: 1,
    delaySeconds: 0,
    stopOnError: false,
    parallel: false,
  }));
  const [phase, setPhase] = useState<Phase>({ kind: 'form' });
  const [{ finished, current }, setShown] = useState<Streamed>(NOTHING_STREAMED);
  const runIdRef = useRef<string | null>(null);

  // Events can come before the answer that names the run (a fast run may even finish first):
  // until then they wait here, and the answer plays the ones of its run.
  const early = useRef<Array<{ event: 'progress' | 'finished'; payload: unknown }> | null>(null);

  // What the events brought so far, kept apart from the rendered state: the closing event comes
  // right after the last progress event, before a render has taken that one in.
  const streamed = useRef<Streamed>(NOTHING_STREAMED);
  const onProgress = ({ summary, resultsFrom }: EventPayloads['runner/progress']) => {
    const before = streamed.current;
    const done = before.current != null && before.current.iteration !== summary.iteration ? [...before.finished, before.current] : before.finished;
    streamed.current = { finished: done, current: mergeProgress(before.current, summary, resultsFrom) };
    setShown(streamed.current);
  };
  const onFinished = ({ summary, resultsFrom, notice }: EventPayloads['runner/finished']) => {
    runIdRef.current = null;
    if (notice != null) void message[notice.level](notice.text);
    const { finished: done, current: last } = streamed.current;
    setPhase({ kind: 'result', summary: summary == null ? null : { ...summary, results: closingResults(done, last, resultsFrom, summary.results) } });
  };
  const handlers = useRef({ onProgress, onFinished });
  handlers.current = { onProgress, onFinished };

  const deliver = (event: 'progress' | 'finished', payload: unknown) => {
    const { runId } = payload as { runId: string };
    if (runIdRef.current == null && early.current != null) {
      early.current.push({ event, payload });
      return;
    }
    if (runId !== runIdRef.current) return; // another run's
    if (event === 'progress') handlers.current.onProgress(payload as EventPayloads['runner/progress']);
    else handlers.current.onFinished(payload as EventPayloads['runner/finished']);
  };
  const deliverRef = useRef(deliver);
  deliverRef.current = deliver;

  // One subscription for the dialog's life.
  useEffect(() => {
    const offProgress = listen('runner/progress', (payload) => deliverRef.current('progress', payload));
    const offFinished = listen('runner/finished', (payload) => deliverRef.current('finished', payload));
    return () => {
      offProgress();
      offFinished();
      // Closing the dialog while it runs stops the run.
      if (runIdRef.current != null) void cancelRun(runIdRef.current).catch(() => undefined);
    };
  }, []);

  const start = () => {
    early.current = [];
    streamed.current = NOTHING_STREAMED;
    setShown(NOTHING_STREAMED);
    setPhase({ kind: 'running', runId: null, stopping: false });
    runCollection({
      collectionId: collection.id,
      ...(choices.environmentId != null ? { environmentId: choices.environmentId } : {}),
      iterations: choices.iterations,
      delayMs: Math.round(choices.delaySeconds * 1000),
      stopOnError: choices.stopOnError,
      runInParallel: choices.parallel && choices.delaySeconds === 0,
    })
      .then(({ runId }) => {
        runIdRef.current = runId;
        setPhase((now) => (now.kind === 'running' ? { ...now, runId } : now));
        const waiting = early.current ?? [];
        early.current = null;
        for (const { event, payload } of waiting) deliver(event, payload);
      })
      .catch((error: unknown) => {
        early.current = null;
        void message.error(`Collection run failed: ${errorText(error) || 'Unknown error'}`);
        setPhase({ kind: 'form' });
      });
  };

  const stop = () => {
    const runId = runIdRef.current;
    if (runId == null) return;
    setPhase({ kind: 'running', runId, stopping: true });
    void cancelRun(runId).catch((error: unknown) => void message.error(errorText(error)));
  };

  const running = phase.kind === 'running';
  const progress = runProgress(finished, current, choices.iterations);
  const chosenEnvironment = environments.find((env) => env.id === choices.environmentId) ?? null;

  return (
    <Modal
      open
      width={720}
      title={`Run Collection: ${collection.name}`}
      onCancel={onClose}
      footer={[
        <Button key="close" onClick={onClose}>
          Close
        </Button>,
        running ? (
          <Button key="stop" danger type="primary" onClick={stop}>
            Stop
          </Button>
        ) : (
          <Button key="run" type="primary" disabled={total === 0} onClick={start}>
            Run Collection
          </Button>
        ),
      ]}
    >
      {phase.kind === 'form' && (
        <Form layout="vertical">
          {total === 0 && <Alert type="info" showIcon message="This collection has no requests. Add requests to the collection before running." style={{ marginBottom: 16 }} />}
          <Form.Item label="Environment">
            <Select
              aria-label="Environment"
              allowClear
              placeholder="Select environment (optional)"
              value={choices.environmentId ?? undefined}
              options={environments.map((env) => ({ value: env.id, label: env.name }))}
              onChange={(id: string | undefined) => setChoices({ ...choices, environmentId: id ?? null })}
            />
          </Form.Item>
          <Flex gap={16}>
            <Form.Item label="Iterations" tooltip="Number of times to run the collection">
              <InputNumber
                aria-label="Iterations"
                min={1}
                max={100}
                value={choices.iterations}
                onChange={(value) => setChoices({ ...choices, iterations: value ?? 1 })}
              />
            </Form.Item>
            <Form.Item label="Delay (seconds)" tooltip="Delay between requests">
              <InputNumber
                aria-label="Delay (seconds)"
                min={0}
                max={60}
                value={choices.delaySeconds}
                onChange={(value) => setChoices({ ...choices, delaySeconds: value ?? 0 })}
              />
            </Form.Item>
          </Flex>
          <Space direction="vertical">
            <Space>
              <Switch aria-label="Stop on first error" checked={choices.stopOnError} onChange={(on) => setChoices({ ...choices, stopOnError: on })} />
              <Typography.Text>Stop on first error</Typography.Text>
            </Space>
            <Space>
              <Switch
                aria-label="Run requests in parallel"
                checked={choices.parallel && choices.delaySeconds === 0}
                disabled={choices.delaySeconds > 0}
                onChange={(on) => setChoices({ ...choices, parallel: on })}
              />
              <Typography.Text>Run requests in parallel</Typography.Text>
              {choices.delaySeconds > 0 && <Typography.Text type="secondary">(Disabled when delay is set)</Typography.Text>}
            </Space>
          </Space>
          <Alert
            type="info"
            style={{ marginTop: 16 }}
            message="Collection Information"
            description={
              <Flex vertical>
                <span>Total requests: {total}</span>
                <span>Environment: {chosenEnvironment?.name ?? 'No environment selected'}</span>
              </Flex>
            }
          />
        </Form>
      )}
      {phase.kind === 'running' && (
        <Flex vertical gap={16} data-testid="run-progress">
          <Progress percent={Math.round(progress.percent)} status={progress.failed > 0 ? 'exception' : 'active'} />
          <Space>
            <Spin size="small" />
            <Typography.Text>{phase.stopping ? 'Stopping collection run...' : 'Running collection...'}</Typography.Text>
          </Space>
          <Flex gap={32}>
            <Statistic title="Passed" value={progress.passed} valueStyle={{ color: '#52c41a' }} />
            <Statistic title="Failed" value={progress.failed} valueStyle={{ color: '#ff4d4f' }} />
            <Statistic title="Skipped" value={progress.skipped} />
          </Flex>
        </Flex>
      )}
      {phase.kind === 'result' && (
        <div className="run-result-view">
          <RunResult summary={phase.summary} onRunAgain={start} />
        </div>
      )}
    </Modal>
  );
}
