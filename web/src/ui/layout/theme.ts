import { useSyncExternalStore } from 'react';
import { theme, type ThemeConfig } from 'antd';

export type ThemeMode = 'light' | 'dark';

const DARK_SCHEME_QUERY = '(prefers-color-scheme: dark)';

/** What the page shows for the `ui` slice's theme: `system` follows the operating system. */
export function resolveThemeMode(setting: unknown, systemPrefersDark: boolean): ThemeMode {
  if (setting === 'dark') return 'dark';
  if (setting === 'system' && systemPrefersDark) return 'dark';
  return 'light';
}

function darkSchemeQuery(): MediaQueryList | null {
  return typeof window.matchMedia === 'function' ? window.matchMedia(DARK_SCHEME_QUERY) : null;
}

function subscribeToScheme(cb: () => void): () => void {
  const query = darkSchemeQuery();
  query?.addEventListener('change', cb);
  return () => query?.removeEventListener('change', cb);
}

const systemPrefersDark = () => darkSchemeQuery()?.matches ?? false;

/** The theme to show, following the operating system's scheme as it changes. */
export function useThemeMode(setting: unknown): ThemeMode {
  const prefersDark = useSyncExternalStore(subscribeToScheme, systemPrefersDark, systemPrefersDark);
  return resolveThemeMode(setting, prefersDark);
}

export const DARK_TOKENS = {
  colorPrimary: '#1890ff',
  colorBgBase: '#141414',
  colorBgLayout: '#141414',
  colorBgContainer: '#1f1f1f',
  colorBgElevated: '#1f1f1f',
  colorTextBase: '#ffffff',
  colorBorder: '#434343',
  colorTextSecondary: 'rgba(255, 255, 255, 0.85)',
  colorTextPlaceholder: 'rgba(255, 255, 255, 0.25)',
  colorIcon: 'rgba(255, 255, 255, 0.65)',
} as const;

export function themeConfigFor(mode: ThemeMode): ThemeConfig {
  if (mode === 'dark') {
    return {
      algorithm: theme.darkAlgorithm,
      token: { ...DARK_TOKENS },
      components: { Layout: { headerBg: DARK_TOKENS.colorBgContainer, bodyBg: DARK_TOKENS.colorBgLayout } },
    };
  }
  return {
    algorithm: theme.defaultAlgorithm,
    components: { Layout: { headerBg: '#ffffff' } },
  };
}

/** Mirrors the theme onto <html data-theme> so plain CSS can follow it. */
export function applyDocumentTheme(mode: ThemeMode, root: HTMLElement = document.documentElement): void {
  root.removeAttribute('data-theme');
  if (mode === 'dark') root.setAttribute('data-theme', 'dark');
}
