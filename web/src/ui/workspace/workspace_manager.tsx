import { useState } from 'react';
import { Alert, App, Button, Card, Checkbox, Flex, Input, List, Modal, Progress, Result, Space, Spin, Steps, Tag, Typography } from 'antd';
import {
  CheckCircleOutlined,
  CloseCircleOutlined,
  EditOutlined,
  ExportOutlined,
  FileAddOutlined,
  FolderOpenOutlined,
  MinusCircleOutlined,
  PlusCircleOutlined,
  WarningOutlined,
} from '@ant-design/icons';
import { applyWorkspacePlan, openFileDialog, planWorkspace } from '../../bridge/commands';
import { errorText } from '../../bridge/host_ipc';
import { useAppSelector, useDispatch } from '../../state/hooks';
import type { StoreAction } from '../../state/types';
import type { WorkspaceIntentKind, WorkspacePlan, WorkspacePlanOperation } from '../../generated/wire';

const TITLES: Record<WorkspaceIntentKind, string> = {
  import: 'Open Project',
  export: 'Save to Folder',
  init: 'New Project',
};

const CARDS: Array<{ intent: WorkspaceIntentKind; text: string; icon: React.ReactNode }> = [
  { intent: 'import', text: 'Load collections and environments from an existing folder', icon: <FolderOpenOutlined /> },
  { intent: 'export', text: 'Export your current work to a Git-friendly folder structure', icon: <ExportOutlined /> },
  { intent: 'init', text: 'Start fresh with an empty project in a new folder', icon: <FileAddOutlined /> },
];

const FOLDER_STEP: Record<WorkspaceIntentKind, { line: string; picker: string; info: string; detail: string }> = {
  import: {
    line: 'Select the folder containing your Vorlent workspace or API definitions.',
    picker: 'Select Project Folder to Open',
    info: 'Looking for workspace.json or collections folder',
    detail: 'The folder should contain a Vorlent workspace or Postman export.',
  },
  export: {
    line: 'Choose where to save your collections and environments.',
    picker: 'Select Folder to Save To',
    info: 'Creates a Git-friendly folder structure',
    detail: 'You can version this folder with Git for collaboration.',
  },
  init: {
    line: 'Select or create a folder for your new project.',
    picker: 'Select Folder for New Project',
    info: 'Creates workspace.json and empty collections/environments folders',
    detail: 'Your current session will be backed up before starting fresh.',
  },
};

const OPERATION_LOOK: Record<WorkspacePlanOperation['type'], { color: string; icon: React.ReactNode }> = {
  create: { color: 'green', icon: <PlusCircleOutlined /> },
  update: { color: 'blue', icon: <EditOutlined /> },
  delete: { color: 'red', icon: <CloseCircleOutlined /> },
  skip: { color: 'default', icon: <MinusCircleOutlined /> },
  conflict: { color: 'warning', icon: <WarningOutlined /> },
};

const STEP_OF: Partial<Record<string, number>> = { select_intent: 0, select_folder: 1, planning: 1, preview: 2, applying: 2 };

/** Apply is offered unless the plan carries an error, or a save would write nothing. */
export function canApply(plan: WorkspacePlan | null): boolean {
  if (plan == null) return false;
  if (plan.warnings.some((w) => w.level === 'error')) return false;
  return !(plan.intent === 'export' && plan.operations.length === 0);
}

/** Open Project, Save to Folder and New Project, in three steps driven by the host's dialog state. */
export function WorkspaceManager() {
  const { message, modal } = App.useApp();
  const dispatch = useDispatch();
  const flow = useAppSelector((s) => s.workspaceIntent);
  const sync = useAppSelector((s) => s.workspaceSync);
  const collectionCount = useAppSelector((s) => s.collection.collections.length);
  const environmentCount = useAppSelector((s) => s.environment.environments.length);
  const [typedPath, setTypedPath] = useState('');
  const [busy, setBusy] = useState(false);

  const send = (action: StoreAction) => void dispatch(action).catch((e) => void message.error(errorText(e)));
  const close = () => {
    setTypedPath('');
    send({ type: 'workspaceIntent/closeModal' });
  };
  const state = flow.flowState;
  const intent = flow.selectedIntent;
  const plan = flow.currentPlan;

  const plan_ = (path: string) => {
    const chosen = path.trim();
    if (chosen === '') return;
    setBusy(true);
    void planWorkspace(chosen)
      .catch((e) => send({ type: 'workspaceIntent/planFailed', payload: errorText(e) || 'Failed to generate plan' }))
      .finally(() => setBusy(false));
  };

  const pick = () => {
    if (intent == null) return;
    openFileDialog({ directory: true, title: FOLDER_STEP[intent].picker })
      .then((chosen) => {
        const path = Array.isArray(chosen) ? chosen[0] : chosen;
        if (path) plan_(path);
      })
      .catch(() => send({ type: 'workspaceIntent/planFailed', payload: 'Failed to open folder picker' }));
  };

  const apply = async (discardUnsaved = false) => {
    setBusy(true);
    try {
      const reply = await applyWorkspacePlan(discardUnsaved);
      if (reply.outcome === 'done') void message.success(reply.message);
      else if (reply.outcome === 'refused') void message.warning(reply.message);
      else if (reply.outcome === 'confirm') {
        modal.confirm({
          title: 'Unsaved Changes',
          content: <Typography.Paragraph style={{ whiteSpace: 'pre-line' }}>{reply.question}</Typography.Paragraph>,
          okText: 'Yes',
          cancelText: 'No',
          onOk: () => apply(true),
          onCancel: () => send({ type: 'workspaceIntent/applyFailed', payload: reply.message }),
        });
      }
    } catch (e) {
      send({ type: 'workspaceIntent/applyFailed', payload: errorText(e) || 'Apply failed' });
    } finally {
      setBusy(false);
    }
  };

  const linked = sync.linkedWorkspace;
  const sessionBox = (
    <Card size="small">
      <Typography.Text strong>Current Session:</Typography.Text>
      <Space wrap style={{ marginLeft: 8 }}>
        <Tag>{`${collectionCount} collections`}</Tag>
        <Tag>{`${environmentCount} environments`}</Tag>
        {linked && (
          <Tag color={sync.autosaveState === 'CLEAN' ? 'green' : sync.autosaveState === 'ERROR' ? 'red' : 'orange'}>
            {sync.autosaveState === 'CLEAN' ? 'Saved' : sync.autosaveState === 'ERROR' ? 'Save failed' : 'Saving...'}
          </Tag>
        )}
      </Space>
      {linked && (
        <div>
          <Typography.Text type="secondary">
            Linked to: <Typography.Text code>{linked.path}</Typography.Text>
          </Typography.Text>
        </div>
      )}
    </Card>
  );

  const stepOne = (
    <Flex vertical gap={12}>
      <Typography.Text>What would you like to do with your workspace?</Typography.Text>
      <Flex gap={12}>
        {CARDS.map((card) => (
          <Card
            key={card.intent}
            hoverable
            role="button"
            tabIndex={0}
            aria-label={TITLES[card.intent]}
            style={{ flex: 1 }}
            onClick={() => send({ type: 'workspaceIntent/selectIntent', payload: card.intent })}
            onKeyDown={(e) => {
              if (e.key === 'Enter' || e.key === ' ') send({ type: 'workspaceIntent/selectIntent', payload: card.intent });
            }}
          >
            <Space direction="vertical" size={4}>
              <Typography.Title level={5} style={{ margin: 0 }}>
                {card.icon} {TITLES[card.intent]}
              </Typography.Title>
              <Typography.Text type="secondary">{card.text}</Typography.Text>
            </Space>
          </Card>
        ))}
      </Flex>
      {linked && sync.autosaveState !== 'CLEAN' && (
        <Alert
          type={sync.autosaveState === 'ERROR' ? 'error' : 'warning'}
          showIcon
          message={sync.autosaveState === 'ERROR' ? 'Autosave Failed' : 'Unsaved Changes'}
          description={
            sync.autosaveState === 'ERROR'
              ? `${sync.autosaveError?.message || 'Previous save failed'}. Changes will be saved before switching, or you can choose to discard them.`
              : "You have changes that haven't been saved yet. They will be automatically saved before switching workspaces."
          }
        />
      )}
      {sessionBox}
    </Flex>
  );

  const stepTwo = intent != null && (
    <Flex vertical gap={12}>
      <Typography.Text>{FOLDER_STEP[intent].line}</Typography.Text>
      <Button size="large" icon={<FolderOpenOutlined />} onClick={pick} disabled={busy || state === 'planning'}>
        Choose Folder
      </Button>
      <Space.Compact style={{ width: '100%' }}>
        <Input
          aria-label="Folder path"
          placeholder="or type or paste the folder's full path"
          value={typedPath}
          onChange={(e) => setTypedPath(e.target.value)}
          onPressEnter={() => plan_(typedPath)}
          disabled={busy || state === 'planning'}
        />
        <Button onClick={() => plan_(typedPath)} disabled={typedPath.trim() === '' || busy || state === 'planning'}>
          Use Folder
        </Button>
      </Space.Compact>
      {flow.selectedPath != null && (
        <Typography.Text>
          Selected: <Typography.Text code>{flow.selectedPath}</Typography.Text>
        </Typography.Text>
      )}
      {state === 'planning' && <Spin tip="Scanning folder...">{<div style={{ minHeight: 40 }} />}</Spin>}
      <Alert type="info" showIcon message={FOLDER_STEP[intent].info} description={FOLDER_STEP[intent].detail} />
    </Flex>
  );

  const counters: Array<[number, string]> = plan
    ? [
        [plan.summary.collectionsToCreate, 'collections to create'],
        [plan.summary.collectionsToUpdate, 'collections to update'],
        [plan.summary.environmentsToCreate, 'environments to create'],
        [plan.summary.conflicts, 'conflicts'],
      ]
    : [];

  const stepThree = plan != null && (
    <Flex vertical gap={12}>
      <Space wrap>
        {counters
          .filter(([n]) => n > 0)
          .map(([n, label]) => (
            <Tag key={label}>{`${n} ${label}`}</Tag>
          ))}
      </Space>
      {plan.warnings.map((w) => (
        <Alert key={w.message} type={w.level} showIcon message={w.message} description={w.details} />
      ))}
      {plan.operations.length > 0 && (
        <>
          <Typography.Text strong>{`Planned Changes (${plan.operations.length}):`}</Typography.Text>
          <List
            size="small"
            bordered
            style={{ maxHeight: 300, overflowY: 'auto' }}
            dataSource={plan.operations}
            data-testid="planned-changes"
            renderItem={(op) => (
              <List.Item extra={<Tag color={OPERATION_LOOK[op.type].color}>{op.type}</Tag>}>
                <Space>
                  <Tag color={OPERATION_LOOK[op.type].color} icon={OPERATION_LOOK[op.type].icon} bordered={false} />
                  <Space direction="vertical" size={0}>
                    <Typography.Text>{op.itemName}</Typography.Text>
                    <Typography.Text type="secondary" style={{ fontSize: 12 }}>
                      {op.path}
                    </Typography.Text>
                  </Space>
                </Space>
              </List.Item>
            )}
          />
        </>
      )}
      <Typography.Text strong>Options:</Typography.Text>
      <Checkbox checked={flow.planOptions.autosync} onChange={() => send({ type: 'workspaceIntent/toggleAutosync' })}>
        Enable auto-sync after linking
      </Checkbox>
      {plan.intent === 'init' && (
        <Checkbox checked={flow.planOptions.startFreshInApp} onChange={() => send({ type: 'workspaceIntent/toggleStartFresh' })}>
          Start with empty app (backup current session)
        </Checkbox>
      )}
      <Typography.Text type="secondary">
        Target: <Typography.Text code>{plan.workspaceRoot}</Typography.Text>
      </Typography.Text>
    </Flex>
  );

  const applying = (
    <Flex vertical align="center" gap={12} style={{ padding: 24 }}>
      <Progress type="circle" percent={75} />
      <Typography.Title level={4}>Applying Changes...</Typography.Title>
      <Typography.Text type="secondary">Please wait while your workspace is being configured.</Typography.Text>
    </Flex>
  );

  const result = flow.lastApplyResult;
  const done = (
    <Result
      status={result?.success ? 'success' : 'error'}
      icon={result?.success ? <CheckCircleOutlined /> : undefined}
      title={result?.success ? 'Workspace Ready!' : 'Operation Failed'}
      subTitle={result?.success ? `Applied ${result.appliedOperations} changes successfully.` : (result?.errors ?? []).join(', ')}
      extra={
        <Button type="primary" onClick={close}>
          Done
        </Button>
      }
    />
  );

  const failed = (
    <Result
      status="error"
      title="Something Went Wrong"
      subTitle={flow.error || 'An unexpected error occurred.'}
      extra={[
        <Button key="back" onClick={() => send({ type: 'workspaceIntent/goBack' })}>
          Go Back
        </Button>,
        <Button key="close" onClick={close}>
          Close
        </Button>,
      ]}
    />
  );

  const inApplying = state === 'applying' || busy;
  const showFooter = state !== 'done' && state !== 'error' && state !== 'applying';
  const footer = showFooter ? (
    <Flex justify="flex-end" gap={8}>
      <Button onClick={close}>Cancel</Button>
      {state !== 'select_intent' && (
        <Button onClick={() => send({ type: 'workspaceIntent/goBack' })} disabled={busy}>
          Back
        </Button>
      )}
      {state === 'preview' && (
        <Button type="primary" disabled={!canApply(plan) || busy} loading={busy} onClick={() => void apply()}>
          Apply Changes
        </Button>
      )}
    </Flex>
  ) : null;

  const body =
    state === 'done'
      ? done
      : state === 'error'
        ? failed
        : state === 'applying'
          ? applying
          : state === 'preview'
            ? stepThree
            : state === 'select_folder' || state === 'planning'
              ? stepTwo
              : stepOne;

  return (
    <Modal
      open={flow.isModalOpen}
      width={700}
      title={intent == null ? 'Workspace Manager' : TITLES[intent]}
      closable={!inApplying}
      maskClosable={state === 'select_intent'}
      keyboard={!inApplying}
      onCancel={() => !inApplying && close()}
      footer={footer}
      destroyOnClose
    >
      <Flex vertical gap={16}>
        {state !== 'done' && state !== 'error' && (
          <Steps size="small" current={STEP_OF[state] ?? 0} items={[{ title: 'Choose Action' }, { title: 'Select Folder' }, { title: 'Review & Apply' }]} />
        )}
        {body}
      </Flex>
    </Modal>
  );
}
