// The JSON the host's store sends, field for field. Keys are the records' own keys, so screen
// code reads the same names the host writes, persists and exports. A member marked optional
// is left out of the JSON when absent (never sent as undefined); records may also carry
// members from other versions, which the host keeps and the page passes along untouched.

// ---------------------------------------------------------------------------------------------
// Records

export type HttpMethod = 'GET' | 'POST' | 'PUT' | 'DELETE' | 'PATCH' | 'OPTIONS' | 'HEAD';

export type BodyType = 'none' | 'json' | 'raw' | 'form-data' | 'x-www-form-urlencoded' | 'binary';

/** A header, query parameter, path parameter or URL-encoded field. */
export interface KeyValueRow {
  key: string;
  /** null for a query flag typed without "=", sent as the bare key. */
  value: string | null;
  /** Absent counts as enabled. */
  enabled?: boolean;
}

/** One part of a multipart body. */
export interface FormDataRow {
  key: string;
  /** For a `file` part the absolute path of the file to upload. */
  value: string;
  enabled?: boolean;
  type: 'text' | 'file';
  fileName?: string;
  contentType?: string;
}

/** Every body variant side by side, so switching the body type loses nothing. */
export interface RequestBody {
  json: string;
  formData: FormDataRow[];
  urlencoded: KeyValueRow[];
  raw: string;
  binaryPath: string;
}

export type AuthType = 'none' | 'basic' | 'bearer' | 'oauth2' | 'apikey';

/** Only the members of the selected type matter; left-overs of an earlier choice are kept. */
export interface AuthConfig {
  type: AuthType;
  basicAuthMode?: 'credentials' | 'encoded';
  basicAuth?: { username: string; password: string };
  basicAuthToken?: string;
  bearerToken?: string;
  oauth2?: { accessToken: string; tokenType: string };
  apiKeyEnabled?: boolean;
  apiKey?: { key: string; value: string; in: 'header' | 'query' | 'cookie' };
}

/** Transport options: every member set globally, only the overriding ones on a request. */
export interface RequestSettings {
  /** 0 means no time limit. */
  timeout_ms?: number;
  followRedirects?: boolean;
  maxRedirects?: number;
  autoEncodeUrl?: boolean;
  validateSsl?: boolean;
}

export type GlobalRequestSettings = Required<RequestSettings>;

/** Links the editor's request to the saved request it was opened from. */
export interface SourceInfo {
  collectionId: string;
  requestId: string;
  requestName: string;
}

export interface RequestSpec {
  /** Distinct from the id of the SavedRequest holding it; may be empty. */
  id: string;
  method: HttpMethod;
  url: string;
  headers: KeyValueRow[];
  params: KeyValueRow[];
  pathParams: KeyValueRow[];
  bodyType: BodyType;
  body: RequestBody;
  auth: AuthConfig;
  settings?: RequestSettings;
}

export interface SavedRequest {
  id: string;
  name: string;
  request: RequestSpec;
}

export interface Folder {
  id: string;
  name: string;
  description?: string;
  items: TreeItem[];
}

/** Told apart by shape only: a node with an `items` list is a Folder. */
export type TreeItem = Folder | SavedRequest;

export interface Collection {
  id: string;
  name: string;
  description?: string;
  items: TreeItem[];
}

export interface TypedVariable {
  value: string;
  type: 'config' | 'secret';
  source?: string;
}

/** Plain (name to text) or typed (name to TypedVariable); readers accept both. */
export type Variables = Record<string, string | TypedVariable>;

export interface Environment {
  id: string;
  name: string;
  variables: Variables;
}

export interface ResponseMetadata {
  /** 0 when no response was received. */
  status: number;
  time_ms: number;
  /** Lower-case names; a list when the header was repeated. */
  headers: Record<string, string | string[]>;
  size_bytes: number;
  isBinary?: boolean;
  fileName?: string;
  isTruncated?: boolean;
  truncatedReason?: string;
}

export interface ResponseRecord {
  body: string;
  metadata: ResponseMetadata;
}

export interface HistoryEntry {
  id: string;
  timestamp: number;
  request: {
    method: string;
    url: string;
    headers: Record<string, string>;
    params?: Array<{ key: string; value: string | null; enabled?: boolean }> | Record<string, string>;
    body?: string;
  };
  /** null when the send failed. */
  response: ResponseRecord | null;
  bodySize: number;
  duration: number;
  status: number | null;
  error?: string;
  environment?: { id: string; name: string };
  isFavorite?: boolean;
  tags?: string[];
  notes?: string;
}

export interface BookmarkedRequest {
  id: string;
  name: string;
  description?: string;
  isFavorite: boolean;
  lastUsed: number;
  createdAt: number;
  tags: string[];
  request: RequestSpec;
  sourceRequestId?: string;
}

// ---------------------------------------------------------------------------------------------
// Slices

/** The request open in the editor. */
export interface RequestState extends RequestSpec {
  sourceInfo?: SourceInfo;
}

export interface EnvironmentState {
  environments: Environment[];
  activeEnvironmentId: string | null;
}

export interface CollectionState {
  collections: Collection[];
  activeCollectionId: string | null;
  activeItemId: string | null;
  /** Ids of collections and folders marked as favourites in the tree. */
  favorites: string[];
}

export type ThemeSetting = 'light' | 'dark' | 'system';

export type SidebarPanel = 'collections' | 'environments' | 'history' | 'favorites' | 'openapi';

export interface OnboardingFlags {
  hasSeenWelcome: boolean;
  hasSeenTour: boolean;
  hasLoadedExamples: boolean;
}

export interface UiState {
  theme: ThemeSetting;
  sidebarCollapsed: boolean;
  sidebarWidth: number;
  activeSidebarPanel: SidebarPanel;
  editorFontSize: number;
  responseView: string;
  requestPanelHeight: number;
  showLineNumbers: boolean;
  showMinimap: boolean;
  wordWrap: boolean;
  globalRequestSettings: GlobalRequestSettings;
  /** May be missing from a state stored by an older version. */
  onboarding?: OnboardingFlags;
}

export interface FavoritesState {
  savedRequests: BookmarkedRequest[];
  /** Ids of the bookmarks whose `isFavorite` is set. */
  favorites: string[];
}

export interface RecentItem {
  id: string;
  type: 'collection' | 'request' | 'history' | 'environment';
  name: string;
  subtitle?: string;
  timestamp: number;
}

export interface RecentsState {
  /** Newest first. */
  items: RecentItem[];
  maxItems: number;
}

export type WorkspaceFlowState =
  | 'idle'
  | 'select_intent'
  | 'select_folder'
  | 'planning'
  | 'preview'
  | 'applying'
  | 'done'
  | 'error';

export type WorkspaceIntentKind = 'import' | 'export' | 'init';

export interface WorkspacePlanOptions {
  autosync: boolean;
  startFreshInApp: boolean;
  overwritePolicy: string;
}

export interface WorkspacePlanOperation {
  type: 'create' | 'update' | 'delete' | 'skip' | 'conflict';
  path: string;
  itemType: string;
  itemName: string;
}

export interface WorkspacePlanWarning {
  level: 'error' | 'warning' | 'info';
  message: string;
  details?: string;
}

export interface WorkspacePlanSummary {
  collectionsToCreate: number;
  collectionsToUpdate: number;
  collectionsToDelete: number;
  environmentsToCreate: number;
  environmentsToUpdate: number;
  environmentsToDelete: number;
  requestCount: number;
  folderCount: number;
  conflicts: number;
}

export interface WorkspacePlan {
  planId: string;
  intent: WorkspaceIntentKind;
  targetPath: string;
  workspaceRoot: string;
  operations: WorkspacePlanOperation[];
  options: WorkspacePlanOptions;
  warnings: WorkspacePlanWarning[];
  summary: WorkspacePlanSummary;
  createdAt: number;
  checksum: string;
}

export interface WorkspaceApplyResult {
  success: boolean;
  planId: string;
  appliedOperations: number;
  skippedOperations: number;
  errors: string[];
  workspacePath: string;
}

export interface WorkspaceIntentState {
  flowState: WorkspaceFlowState;
  selectedIntent: WorkspaceIntentKind | null;
  selectedPath: string | null;
  currentPlan: WorkspacePlan | null;
  planOptions: WorkspacePlanOptions;
  lastApplyResult: WorkspaceApplyResult | null;
  error: string | null;
  /** At most five, newest first. */
  sessionBackups: unknown[];
  isModalOpen: boolean;
}

export interface HistoryState {
  /** Newest first. */
  entries: HistoryEntry[];
  maxEntries: number;
}

/** A slice whose shape the page does not read yet. */
export type UnsettledSlice = Record<string, unknown>;

/** Every slice by key, in the host's order. */
export interface SliceStates {
  request: RequestState;
  environment: EnvironmentState;
  collection: CollectionState;
  ui: UiState;
  history: HistoryState;
  responseBodyCache: ResponseBodyCacheMirror;
  favorites: FavoritesState;
  cookieJar: UnsettledSlice;
  recents: RecentsState;
  workspaceSync: UnsettledSlice;
  workspaceIntent: WorkspaceIntentState;
  secretRuntime: UnsettledSlice;
  openapi: UnsettledSlice;
}

export type SliceKey = keyof SliceStates;

export interface PersistState {
  version: number;
  /** False until the page holds the host's state. */
  rehydrated: boolean;
}

// ---------------------------------------------------------------------------------------------
// Derived entries: worked out by the host from a slice after each change and sent beside it,
// with that slice's revision. The page renders them and never decides them itself.

/** What the editor shows about the request beside its fields (derived from `request`). */
export interface RequestView {
  /** The configured authentication yields an Authorization header. */
  authEffective: boolean;
  /** A switched-on hand-written Authorization row exists and the configured one replaces it. */
  authorizationHeaderIgnored: boolean;
  /** The API key is switched on with a name and a value, and is sent. */
  apiKeyEffective: boolean;
  /** The method takes a body (the Body tab is open). */
  bodyAllowed: boolean;
  /** The one mode besides `none` a declared Content-Type allows; null when all are. */
  lockedBodyMode: BodyType | null;
  /** For each header row, whether its value is a credential shown masked. */
  sensitiveHeaders: boolean[];
  /** The URL with the path parameters that are sent filled in. */
  pathPreview: string;
}

export interface DerivedStates {
  requestView: RequestView;
}

/** What the mirror of the response body cache holds: no bodies, which come by command. */
export interface ResponseBodyCacheMirror {
  cacheOrder: string[];
  cacheSizes: Record<string, number>;
  maxCachedBodies: number;
  maxCacheBytes: number;
  currentCacheBytes: number;
  enabled: boolean;
}

// ---------------------------------------------------------------------------------------------

/** The whole state as the host sends it in a snapshot. */
export type AppState = SliceStates & DerivedStates & { _persist: PersistState };

/** What the mirror holds: before the snapshot arrives, at most the slices heard of by event. */
export type MirrorState = Partial<SliceStates & DerivedStates> & { _persist: PersistState };

// ---------------------------------------------------------------------------------------------
// Wire

/** An intent for the host's store: `slice/action` and one payload value. */
export interface StoreAction {
  type: `${string}/${string}`;
  payload?: unknown;
}

export type Revisions = Record<string, number>;

/** The reply to `store_snapshot`. */
export interface StoreSnapshot {
  state: AppState;
  revisions: Revisions;
}

/** The reply to `dispatch` and the payload of the `state` event: whole slices that changed. */
export interface StateChanges {
  slices: Partial<SliceStates & DerivedStates>;
  revisions: Revisions;
}

export type NotificationLevel = 'info' | 'success' | 'warning' | 'error';

/** The payload of the host's `notification` event. */
export interface HostNotification {
  level: NotificationLevel;
  message: string;
  /** Seconds to stay on screen, when the host chose. */
  duration?: number;
}
