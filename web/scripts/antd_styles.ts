// antd's styles for one theme as a stylesheet, made at build time. At run time antd would build
// the same rules in script and insert them one <style> at a time while the first screen renders,
// which was the largest part of the served page's start-up; with the sheet loaded first it finds each
// component's rules listed there and skips that work.
import { createElement, type ComponentType, type ReactNode } from 'react';
import { renderToString } from 'react-dom/server';
import * as antd from 'antd';
import { createCache, extractStyle, StyleProvider } from '@ant-design/cssinjs';
import { themeConfigFor, type ThemeMode } from '../src/ui/layout/theme';

type AnyComponent = ComponentType<Record<string, unknown>>;

// Components that render nothing when closed: their panels carry the same styles.
const PANELS = new Set(['Modal', 'Drawer', 'Tooltip', 'Popconfirm', 'Popover']);

function sample(name: string): ReactNode {
  const exported = (antd as unknown as Record<string, unknown>)[name];
  if (exported == null) return null;
  if (PANELS.has(name)) {
    const panel = (exported as { _InternalPanelDoNotUseOrYouWillBeFired?: AnyComponent })._InternalPanelDoNotUseOrYouWillBeFired;
    return panel == null ? null : createElement(panel, { key: name });
  }
  const component = exported as AnyComponent;
  if (name === 'Dropdown') return createElement(component, { key: name, menu: { items: [] } }, createElement('div'));
  if (name === 'Tree' || name === 'TreeSelect') return createElement(component, { key: name, treeData: [] });
  return createElement(component, { key: name });
}

/** The stylesheet of `components` (antd's export names) in the app's theme `mode`. */
export function antdStylesheet(mode: ThemeMode, components: readonly string[]): string {
  const cache = createCache();
  const { Input } = antd;
  const extras = [createElement(Input.Password, { key: 'password' }), createElement(Input.TextArea, { key: 'textarea' }), createElement(Input.Search, { key: 'search' })];
  const tree = createElement(antd.ConfigProvider, { theme: themeConfigFor(mode) }, ...components.map(sample), ...extras);
  renderToString(createElement(StyleProvider, { cache }, tree));
  return extractStyle(cache, true);
}
