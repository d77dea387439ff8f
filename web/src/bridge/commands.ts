import { invoke } from './gateway';
import type {
  CollectionImportFormat,
  CollectionImportReading,
  CommandArgs,
  CommandName,
  CommandReplies,
  DotenvExport,
  DotenvReading,
  ExportCheckSummary,
  ExportedFile,
  FlowOutcome,
  HistoryFilters,
  ImportRequestFormat,
  NewVariable,
  OpenDialogOptions,
  RenderedOperations,
  RequestPreview,
  RequestSpec,
  SaveDialogOptions,
  SendOutcome,
  SpecIndex,
  SpecPreview,
  SpecSummary,
  StateChanges,
  StoreAction,
  StoreSnapshot,
  UploadedFile,
} from '../generated/wire';

// The host commands the page calls. Their argument and reply shapes come from the schema, so
// a call that the host would refuse for its arguments does not compile.

export type {
  DialogFilter,
  ExportCheckSummary,
  ExportedFile,
  FlowOutcome,
  HistoryFilters,
  ImportRequestFormat,
  KeyValuePair,
  RequestPreview,
  SendOutcome,
  SendOutcomeKind,
  StatusFilter,
  UnresolvedVariable,
} from '../generated/wire';

/** Runs one declared command with its declared arguments; answers its declared reply. */
export function call<K extends CommandName>(name: K, args: CommandArgs[K]): Promise<CommandReplies[K]> {
  return invoke<CommandReplies[K]>(name, args as Record<string, unknown>);
}

export function storeSnapshot(): Promise<StoreSnapshot> {
  return call('store_snapshot', {});
}

/** Sends one intent; answers the slices it changed, or null. */
export function dispatchAction(action: StoreAction): Promise<StateChanges | null> {
  return call('dispatch', { action });
}

export function sendCurrentRequest(autoSend = false): Promise<SendOutcome> {
  return call('send_current_request', { autoSend });
}

export function cancelCurrentRequest(): Promise<void> {
  return call('cancel_current_request', {}).then(() => undefined);
}

export function historyToRequest(entryId: string): Promise<RequestSpec> {
  return call('history_to_request', { entryId });
}

/** The cached response body of a history entry, or null when it is not (or no longer) cached. */
export function historyResponseBody(entryId: string): Promise<string | null> {
  return call('history_response_body', { entryId });
}

export type CurlShell = 'unix' | 'powershell' | 'cmd';

/** The edited request, resolved against the active environment, as a cURL command. */
export function curlForCurrentRequest(multiline: boolean): Promise<string> {
  return call('curl_current_request', { multiline });
}

export function openFileDialog(options: OpenDialogOptions): Promise<string | string[] | null> {
  return call('dialog_open', { options });
}

export function saveFileDialog(options: SaveDialogOptions): Promise<string | null> {
  return call('dialog_save', { options });
}

export function writeTextFile(path: string, contents: string): Promise<void> {
  return call('write_file', { path, contents }).then(() => undefined);
}

/** Hands a file's bytes (Base64) to the host, which keeps a copy; answers where it lies. */
export function uploadFile(name: string, base64: string): Promise<UploadedFile> {
  return call('upload_file', { name, contents: base64 });
}

export function writeBinaryFile(path: string, base64: string): Promise<void> {
  return call('write_binary_file', { path, contents: base64 }).then(() => undefined);
}

/** The request preview: the edited request resolved against the active environment, masked. */
export function requestPreview(): Promise<RequestPreview> {
  return call('request_preview', {});
}

/** Pasted text as the request for the editor; rejects with the Import Request dialog's error text. */
export function importRequest(format: ImportRequestFormat, text: string): Promise<RequestSpec> {
  return call('import_request', { format, text });
}

/** Ids of the history entries the filters leave visible, in the order the list shows them. */
export function historyQueryIds(filters: HistoryFilters): Promise<string[]> {
  return call('history_query', { filters, idsOnly: true }) as Promise<string[]>;
}

/** The text stored under a key, or null. */
export function getStoredData(key: string): Promise<string | null> {
  return call('get_stored_data', { key });
}

export function setStoredData(key: string, value: string): Promise<void> {
  return call('set_stored_data', { key, value }).then(() => undefined);
}

/** Tells the desktop window the page is done and it may close. */
export function windowCloseReady(): Promise<void> {
  return call('window_close_ready', {}).then(() => undefined);
}

// The collections panel's flows: the host checks, names and stores; the reply is the notice.

export type NodeKind = CommandArgs['collection_edit']['kind'];

export function createCollection(name: string, description: string): Promise<FlowOutcome> {
  return call('collection_create', { name, description });
}

export function addCollectionItem(collectionId: string, parentFolderId: string | null, kind: 'folder' | 'request'): Promise<FlowOutcome> {
  return call('collection_add_item', { collectionId, parentFolderId, kind });
}

export function editCollectionNode(args: CommandArgs['collection_edit']): Promise<FlowOutcome> {
  return call('collection_edit', args);
}

export function duplicateSavedRequest(collectionId: string, requestId: string): Promise<FlowOutcome> {
  return call('collection_duplicate_request', { collectionId, requestId });
}

/** Deletes a collection (nodeId null) or one of its folders or requests. */
export function deleteCollectionNode(collectionId: string, nodeId: string | null): Promise<FlowOutcome> {
  return call('collection_delete', { collectionId, nodeId });
}

export function deleteCollections(ids: string[]): Promise<FlowOutcome> {
  return call('collection_delete_many', { ids });
}

export function moveOrCopyNode(args: CommandArgs['collection_move_copy']): Promise<FlowOutcome> {
  return call('collection_move_copy', args);
}

export function toggleCollectionStar(kind: NodeKind, collectionId: string, nodeId: string | null): Promise<FlowOutcome> {
  return call('collection_toggle_star', { kind, collectionId, nodeId });
}

export function saveRequestToCollection(args: CommandArgs['request_save_to_collection']): Promise<FlowOutcome> {
  return call('request_save_to_collection', args);
}

/** The export pre-check of a collection, one saved request of it, or an environment. */
export function exportCheck(target: CommandArgs['export_check']): Promise<ExportCheckSummary> {
  return call('export_check', target);
}

export function exportCollection(collectionId: string, requestId: string | null, format: 'kestrine' | 'curl'): Promise<ExportedFile> {
  return call('collection_export', { collectionId, requestId, format });
}

// The environments panel, the Import and Export dialogs and the .env flows. Each flow answers
// the notice to show; rules (names, duplicates, masking, merging) stay with the host.

export type { CollectionImportFormat, CollectionImportReading, DotenvExport, DotenvReading, NewVariable } from '../generated/wire';

export function createEnvironment(name: string, variables: NewVariable[]): Promise<FlowOutcome> {
  return call('environment_create', { name, variables });
}

/** Stores a new environment (id null) or renames one; `activate` also makes it active. */
export function saveEnvironment(environmentId: string | null, name: string, activate: boolean): Promise<FlowOutcome> {
  return call('environment_save', { environmentId, name, activate });
}

/** Adds a variable (oldName null) or renames and changes one. */
export function setEnvironmentVariable(
  environmentId: string,
  oldName: string | null,
  name: string,
  value: string,
): Promise<FlowOutcome> {
  return call('environment_set_variable', { environmentId, oldName, name, value });
}

export function deleteEnvironments(ids: string[]): Promise<FlowOutcome> {
  return call('environment_delete_many', { ids });
}

/** Reads a collection from text or a URL and holds it until it is committed or cancelled. */
export function readCollectionImport(
  source: { text: string } | { url: string },
  format: CollectionImportFormat,
): Promise<CollectionImportReading> {
  return call('collection_import_read', { ...source, format, fromUrl: 'url' in source });
}

export function commitCollectionImport(
  importId: string,
  choice: { mode: 'copy' } | { mode: 'update'; existingId: string; updateName: boolean },
): Promise<FlowOutcome> {
  return call('collection_import_commit', { importId, ...choice });
}

export function cancelCollectionImport(importId: string): Promise<void> {
  return call('collection_import_cancel', { importId }).then(() => undefined);
}

export function importEnvironment(text: string): Promise<FlowOutcome> {
  return call('environment_import', { text });
}

export function exportEnvironment(environmentId: string): Promise<ExportedFile> {
  return call('environment_export', { environmentId });
}

export function readDotenv(text: string): Promise<DotenvReading> {
  return call('dotenv_read', { text });
}

export function importDotenv(environmentId: string | null, variables: NewVariable[], overwrite: boolean): Promise<FlowOutcome> {
  return call('dotenv_import', { environmentId, variables, overwrite });
}

export function exportDotenv(environmentId: string | null): Promise<DotenvExport> {
  return call('dotenv_export', { environmentId });
}

export type { CompareOptions, CompareReply, ChangedPath, CompareHeaderRow } from '../generated/wire';

/** Compares a history entry's response with another entry's or with the displayed response ("current"). */
export function compareResponses(args: CommandArgs['compare_responses']): Promise<CommandReplies['compare_responses']> {
  return call('compare_responses', args);
}

// Imported API descriptions: the import dialog and the API explorer. Reading, checking,
// indexing, searching and rendering are the host's; the page shows what it answers.

export type {
  MissingVariable,
  RenderedOperations,
  RenderResult,
  RenderWarning,
  SpecIndex,
  SpecIssue,
  SpecOperation,
  SpecParameter,
  SpecPreview,
  SpecSummary,
} from '../generated/wire';

export type SpecSourceArgs = CommandArgs['spec_preview'];

/** Reads, checks and indexes a document without storing anything. */
export function previewSpec(source: SpecSourceArgs): Promise<SpecPreview> {
  return call('spec_preview', source);
}

/** Reads and indexes the document again, writes its index and registers it (made active). */
export function importSpec(source: SpecSourceArgs): Promise<SpecSummary> {
  return call('spec_import', source);
}

export function loadSpecIndex(id: string): Promise<SpecIndex> {
  return call('spec_load_index', { id });
}

/** The ids of the matching operations, best first, for a page that holds the index already. */
export function searchSpecOperationIds(args: Omit<CommandArgs['spec_search_operations'], 'idsOnly'>): Promise<string[]> {
  return call('spec_search_operations', { ...args, idsOnly: true }) as Promise<string[]>;
}

/** Operations (by index id, in that order) as requests, with the variables they need. */
export function renderSpecOperations(id: string, operationIds: string[]): Promise<RenderedOperations> {
  return call('spec_render_operations', { id, operationIds });
}

export type { RunSummary, RequestResult } from '../generated/wire';

/** Starts a run of a stored collection; its progress arrives as `runner/progress` and `runner/finished` events. */
export function runCollection(args: CommandArgs['run_collection']): Promise<CommandReplies['run_collection']> {
  return call('run_collection', args);
}

/** Stops a run: the request in flight finishes, the rest are skipped. */
export function cancelRun(runId: string): Promise<null> {
  return call('cancel_run', { runId });
}

// The workspace folder link: the host links, saves and reads the folder; each answer carries
// the notice to show and the status afterwards.

export type { PreSwitchCheck, WorkspaceOutcome, WorkspaceStatus, WorkspaceSyncMode } from '../generated/wire';

export function workspaceStatus(): Promise<CommandReplies['workspace_status']> {
  return call('workspace_status', {});
}

export function linkWorkspace(path: string, syncOnLink = true): Promise<CommandReplies['workspace_link']> {
  return call('workspace_link', { path, syncOnLink });
}

export function unlinkWorkspace(saveFirst: boolean): Promise<CommandReplies['workspace_unlink']> {
  return call('workspace_unlink', { saveFirst });
}

/** Brings back the collections and environments a fresh start kept; refused while a folder is linked. */
export function restoreSessionBackup(id: string): Promise<CommandReplies['workspace_restore_session_backup']> {
  return call('workspace_restore_session_backup', { id });
}

/** Sync from Folder: saves what is pending, then reads the folder. */
export function syncWorkspace(): Promise<CommandReplies['workspace_sync']> {
  return call('workspace_sync', {});
}

export function saveWorkspace(): Promise<CommandReplies['workspace_save']> {
  return call('workspace_save', {});
}

export function setWorkspaceAutosave(enabled: boolean): Promise<CommandReplies['workspace_set_autosave']> {
  return call('workspace_set_autosave', { enabled });
}

export function discardWorkspaceChanges(reload = true): Promise<CommandReplies['workspace_discard']> {
  return call('workspace_discard', { reload });
}

/** The window gained focus: the host re-reads the folder if it changed on disk. */
export function workspaceFocus(): Promise<CommandReplies['workspace_focus']> {
  return call('workspace_focus', {});
}

export function workspacePreSwitchCheck(): Promise<CommandReplies['workspace_pre_switch_check']> {
  return call('workspace_pre_switch_check', {});
}

export type { WorkspaceApplyReply } from '../generated/wire';

/** The manager's chosen folder: the host stores it and plans there (planReady or planFailed). */
export function planWorkspace(path: string): Promise<null> {
  return call('workspace_plan', { path });
}

/** Apply Changes; `confirm` asks the user first, and yes calls again with discardUnsaved. */
export function applyWorkspacePlan(discardUnsaved = false): Promise<CommandReplies['workspace_apply']> {
  return call('workspace_apply', { discardUnsaved });
}

/** Shows a folder in the system's file manager. */
export function openFolder(path: string): Promise<null> {
  return call('open_folder', { path });
}

// --- The example workspace ---

/** Loads the example collection and environment, makes them active and opens the first request. */
export function loadExamples(): Promise<CommandReplies['examples_load']> {
  return call('examples_load', {});
}

// Data management and the network checks of the settings and help dialogs.

export type {
  BackupSummary,
  DataCounts,
  DataOverview,
  DiagnosticResult,
  KeptAside,
} from '../generated/wire';

/** Where the data lives, its size on disk and how much it holds. */
export function dataOverview(): Promise<CommandReplies['data_overview']> {
  return call('data_overview', {});
}

/** A backup of the stored state; secret values are never in it. */
export function dataBackup(): Promise<CommandReplies['data_backup']> {
  return call('data_backup', {});
}

/** What a backup file holds; rejects with why it cannot be restored. */
export function checkBackup(text: string): Promise<CommandReplies['data_check_backup']> {
  return call('data_check_backup', { text });
}

/** Replaces the stored state with the backup's; answers where the previous state was kept. */
export function restoreBackup(text: string): Promise<CommandReplies['data_restore']> {
  return call('data_restore', { text });
}

export function clearData(scope: 'all' | 'history'): Promise<CommandReplies['data_clear']> {
  return call('data_clear', { scope });
}

export type NetworkCheck = 'connectivity' | 'tls' | 'headers' | 'oauth';

export function runNetworkCheck(test: NetworkCheck): Promise<CommandReplies['network_diagnostic']> {
  return call('network_diagnostic', { test });
}

/** Hands a web or mail link to the system's opener. */
export function shellOpen(path: string): Promise<void> {
  return call('shell_open', { path }).then(() => undefined);
}
