import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { App } from 'antd';
import { loadExamples } from '../../bridge/commands';
import { errorText } from '../../bridge/host_ipc';
import { useAppSelector, useDispatch } from '../../state/hooks';
import { useSendState } from '../editor/send_context';
import { FLAG_KEYS, NO_FLAGS, isFirstRun, reconcileFlags, setFlagAction, type FlagName } from './onboarding_flags';
import { TourDialog } from './tour_dialog';
import { WelcomeDialog, type WelcomeChoice } from './welcome_dialog';
import './onboarding.css';

/** The window event on which the editor sends what it has loaded, as if Send were pressed. */
export const AUTO_SEND_EVENT = 'vorlent:auto-send-request';
export const WELCOME_DELAY_MS = 500;
export const AUTO_SEND_DELAY_MS = 500;

interface DebugWindow {
  showWelcome?: () => void;
  showTour?: () => void;
  resetOnboarding?: () => void;
}

/** First-run guidance: the flags, the two dialogs' visibility and what completes each step. */
export function useOnboarding(storage: Storage = window.localStorage) {
  const dispatch = useDispatch();
  const stored = useAppSelector((s) => s.ui.onboarding);
  const flags = stored ?? NO_FLAGS;
  const rehydrated = useAppSelector((s) => s._persist.rehydrated);
  const collectionCount = useAppSelector((s) => s.collection.collections.length);
  const [showWelcome, setShowWelcome] = useState(false);
  const [showTour, setShowTour] = useState(false);
  const [reconciled, setReconciled] = useState(false);
  // Closing the welcome without a choice hides it for this session; the next start offers it again.
  const dismissed = useRef(false);

  const set = useCallback(
    (flag: FlagName) => {
      storage.setItem(FLAG_KEYS[flag], 'true');
      return dispatch(setFlagAction(flag, true)).catch(() => undefined);
    },
    [dispatch, storage],
  );

  useEffect(() => {
    if (reconciled || !rehydrated) return;
    setReconciled(true);
    for (const action of reconcileFlags(storage, flags)) void dispatch(action).catch(() => undefined);
  }, [dispatch, flags, rehydrated, reconciled, storage]);

  const firstRun = reconciled && isFirstRun(rehydrated, flags, storage, collectionCount);

  useEffect(() => {
    if (!firstRun || showWelcome || dismissed.current) return;
    const timer = setTimeout(() => setShowWelcome(true), WELCOME_DELAY_MS);
    return () => clearTimeout(timer);
  }, [firstRun, showWelcome]);

  const completeWelcome = useCallback(() => {
    setShowWelcome(false);
    void set('hasSeenWelcome');
  }, [set]);
  const completeTour = useCallback(() => {
    setShowTour(false);
    void set('hasSeenTour');
  }, [set]);
  const markExamplesLoaded = useCallback(() => set('hasLoadedExamples'), [set]);
  const resetAllOnboarding = useCallback(() => {
    for (const key of Object.values(FLAG_KEYS)) storage.removeItem(key);
    dismissed.current = false;
    setShowWelcome(false);
    setShowTour(false);
    void dispatch({ type: 'ui/resetOnboarding' }).catch(() => undefined);
  }, [dispatch, storage]);
  const closeWelcome = useCallback(() => {
    dismissed.current = true;
    setShowWelcome(false);
  }, []);

  return {
    isFirstRun: firstRun,
    ...flags,
    showWelcome,
    showTour,
    setShowWelcome,
    setShowTour,
    closeWelcome,
    completeWelcome,
    completeTour,
    markExamplesLoaded,
    resetAllOnboarding,
    forceShowWelcome: useCallback(() => setShowWelcome(true), []),
    forceShowTour: useCallback(() => setShowTour(true), []),
  };
}

/** Sends the loaded request when asked to by the window event, as the examples do. */
function useAutoSend() {
  const { send } = useSendState();
  useEffect(() => {
    const onAutoSend = () => void send(true);
    window.addEventListener(AUTO_SEND_EVENT, onAutoSend);
    return () => window.removeEventListener(AUTO_SEND_EVENT, onAutoSend);
  }, [send]);
}

interface OnboardingProps {
  children?: ReactNode;
  onOpenPostmanImport?: (() => void) | undefined;
  onOpenGitImport?: (() => void) | undefined;
}

/** The welcome and the tour beside the layout; mounted inside the send provider. */
export function Onboarding({ children, onOpenPostmanImport, onOpenGitImport }: OnboardingProps) {
  const { message } = App.useApp();
  const onboarding = useOnboarding();
  const { completeWelcome, completeTour, markExamplesLoaded, forceShowWelcome, forceShowTour, resetAllOnboarding } = onboarding;
  useAutoSend();

  useEffect(() => {
    const w = window as unknown as DebugWindow;
    w.showWelcome = forceShowWelcome;
    w.showTour = forceShowTour;
    w.resetOnboarding = resetAllOnboarding;
    console.log('%c[Vorlent] Onboarding debug functions available:', 'color: #1890ff; font-weight: bold');
    console.log('  window.showWelcome() - Show welcome modal');
    console.log('  window.showTour() - Show quick tour');
    console.log('  window.resetOnboarding() - Reset onboarding state');
    return () => {
      delete w.showWelcome;
      delete w.showTour;
      delete w.resetOnboarding;
    };
  }, [forceShowTour, forceShowWelcome, resetAllOnboarding]);

  const explore = useCallback(async () => {
    try {
      await loadExamples();
      await markExamplesLoaded();
      setTimeout(() => window.dispatchEvent(new Event(AUTO_SEND_EVENT)), AUTO_SEND_DELAY_MS);
    } catch (error) {
      console.error('Failed to load examples:', errorText(error));
      void message.error('Failed to load example collection');
    }
  }, [markExamplesLoaded, message]);

  const choose = useMemo(
    () => (choice: WelcomeChoice) => {
      completeWelcome();
      switch (choice) {
        case 'examples':
          void explore();
          break;
        case 'postman':
          if (onOpenPostmanImport) onOpenPostmanImport();
          else void message.info('Use File menu to import Postman collections.');
          break;
        case 'git':
          if (onOpenGitImport) onOpenGitImport();
          else void message.info('Use File menu to import from a folder/Git repository.');
          break;
        case 'scratch':
          void message.info('Welcome! Create your first collection from the sidebar.');
          break;
      }
    },
    [completeWelcome, explore, message, onOpenGitImport, onOpenPostmanImport],
  );

  const finishTour = useCallback(() => {
    completeTour();
    void message.success('Tour complete! Start exploring Vorlent.');
  }, [completeTour, message]);

  return (
    <>
      {children}
      <WelcomeDialog
        open={onboarding.showWelcome}
        onChoose={choose}
        onClose={onboarding.closeWelcome}
        onTour={() => {
          completeWelcome();
          onboarding.setShowTour(true);
        }}
      />
      <TourDialog open={onboarding.showTour} onClose={() => onboarding.setShowTour(false)} onComplete={finishTour} />
    </>
  );
}
