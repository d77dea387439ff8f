// The JSON the host's store sends, field for field: the types are generated from the schema
// folder (src/generated/wire.ts), so screen code reads the same names the host writes,
// persists and exports. What follows them here is only the page's own view of those types.
import type { AppState, RequestSpec, RequestSettings } from '../generated/wire';

export type * from '../generated/wire';

/** The request open in the editor. */
export type RequestState = RequestSpec;

export type GlobalRequestSettings = Required<RequestSettings>;

/** Every slice by key, in the host's order. */
export type SliceStates = Omit<AppState, '_persist'>;

export type SliceKey = keyof SliceStates;

/** What the mirror holds: before the snapshot arrives, at most the slices heard of by event. */
export type MirrorState = Partial<SliceStates> & { _persist: AppState['_persist'] };
