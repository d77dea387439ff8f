import { theme, type ThemeConfig } from 'antd';

export type ThemeMode = 'light' | 'dark';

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
