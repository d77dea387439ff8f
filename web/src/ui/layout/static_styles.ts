import sheets from 'virtual:antd-static-styles';
import type { ThemeMode } from './theme';

let loading: Promise<void> | null = null;

/** Whether the first antd render must wait for `loadStaticStyles`. */
export const hasStaticStyles = sheets != null;

/**
 * Loads the build's sheet of antd's rules for the theme the page opens with. antd reads the
 * sheet's list of rules once, at its first render, and from then on skips building the rules it
 * lists, so this must finish first. The other theme's rules are built at run time if the user
 * switches. Settles also when the sheet cannot be loaded: antd then builds every rule itself.
 */
export function loadStaticStyles(mode: ThemeMode): Promise<void> {
  if (sheets == null) return Promise.resolve();
  const href = sheets[mode];
  loading ??= new Promise<void>((settle) => {
    const link = document.createElement('link');
    link.rel = 'stylesheet';
    link.href = href;
    link.onload = () => settle();
    link.onerror = () => settle();
    // First in the head, where antd puts the rules it builds itself, so the page's own
    // stylesheets keep winning where they style a component differently.
    document.head.prepend(link);
  });
  return loading;
}
