import type { OnboardingFlags, StoreAction } from '../../state/types';

export type FlagName = keyof OnboardingFlags;

/** Where the web view keeps its own copy of each flag, as the text "true". */
export const FLAG_KEYS: Record<FlagName, string> = {
  hasSeenWelcome: 'vorlent_has_seen_welcome',
  hasSeenTour: 'vorlent_has_seen_tour',
  hasLoadedExamples: 'vorlent_has_loaded_examples',
};

const FLAG_ACTIONS = {
  hasSeenWelcome: 'ui/setHasSeenWelcome',
  hasSeenTour: 'ui/setHasSeenTour',
  hasLoadedExamples: 'ui/setHasLoadedExamples',
} as const;

export const NO_FLAGS: OnboardingFlags = { hasSeenWelcome: false, hasSeenTour: false, hasLoadedExamples: false };

export function setFlagAction(flag: FlagName, value: boolean): StoreAction {
  return { type: FLAG_ACTIONS[flag], payload: value };
}

export function readStoredFlag(storage: Storage, flag: FlagName): boolean {
  return storage.getItem(FLAG_KEYS[flag]) === 'true';
}

/**
 * Brings the store's flags and the web view's copy together at start-up. A flag set on either
 * side counts as set: the served page gets a fresh storage on every port, and a desktop web view
 * may lose its storage, so a missing key must not undo what the host remembers; a key set by an
 * older page is carried into the store. Answers the store intents; writes the missing keys.
 */
export function reconcileFlags(storage: Storage, flags: OnboardingFlags): StoreAction[] {
  const actions: StoreAction[] = [];
  for (const flag of Object.keys(FLAG_KEYS) as FlagName[]) {
    const stored = readStoredFlag(storage, flag);
    if (stored && !flags[flag]) actions.push(setFlagAction(flag, true));
    else if (!stored && flags[flag]) storage.setItem(FLAG_KEYS[flag], 'true');
  }
  return actions;
}

/**
 * Whether a first-run welcome is due: the state is back from the host, no flag is set on either
 * side, and there are no collections.
 */
export function isFirstRun(rehydrated: boolean, flags: OnboardingFlags, storage: Storage, collectionCount: number): boolean {
  return (
    rehydrated &&
    !flags.hasSeenWelcome &&
    !flags.hasSeenTour &&
    !flags.hasLoadedExamples &&
    !Object.keys(FLAG_KEYS).some((flag) => readStoredFlag(storage, flag as FlagName)) &&
    collectionCount === 0
  );
}
