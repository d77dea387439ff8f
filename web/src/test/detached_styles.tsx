import { useState, type ReactNode } from 'react';
import { StyleProvider, createCache } from '@ant-design/cssinjs';

/**
 * Sends antd's generated style rules to a node outside the document. jsdom matches every rule of
 * the document's sheets against an element for each computed style, and the role queries ask for
 * one per element and ancestor: with antd's rules in the document a screen test took tens of
 * seconds. What the tests check never depends on those rules.
 */
export function DetachedStyles({ children }: { children: ReactNode }) {
  const [styles] = useState(() => ({ cache: createCache(), container: document.createElement('div') }));
  return (
    <StyleProvider cache={styles.cache} container={styles.container}>
      {children}
    </StyleProvider>
  );
}
