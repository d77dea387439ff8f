import { useEffect, useRef } from 'react';
import { EditorState, type Extension } from '@codemirror/state';
import { EditorView, lineNumbers } from '@codemirror/view';
import { StreamLanguage, syntaxHighlighting, defaultHighlightStyle } from '@codemirror/language';
import { json } from '@codemirror/lang-json';
import { xml } from '@codemirror/lang-xml';
import { html } from '@codemirror/lang-html';
import { shell } from '@codemirror/legacy-modes/mode/shell';
import { oneDark } from '@codemirror/theme-one-dark';

export type CodeLanguage = 'json' | 'xml' | 'html' | 'text' | 'shell';

/** Past this size a body is shown without colouring, so the page stays responsive. */
const HIGHLIGHT_LIMIT = 2_000_000;
/** Past this size lines are not wrapped: wrapping one enormous line costs the whole layout. */
const WRAP_LIMIT = 1_000_000;

function languageOf(language: CodeLanguage): Extension {
  switch (language) {
    case 'json':
      return json();
    case 'xml':
      return xml();
    case 'html':
      return html();
    case 'shell':
      return StreamLanguage.define(shell);
    default:
      return [];
  }
}

export interface CodeViewProps {
  text: string;
  language: CodeLanguage;
  dark: boolean;
  height?: number | string;
  testId?: string;
}

/** A read-only code viewer: line numbers, wrapping, colours that follow the theme. */
export function CodeView({ text, language, dark, height = '100%', testId }: CodeViewProps) {
  const host = useRef<HTMLDivElement | null>(null);
  const view = useRef<EditorView | null>(null);

  useEffect(() => {
    if (host.current == null) return;
    const big = text.length > HIGHLIGHT_LIMIT;
    const extensions: Extension[] = [
      lineNumbers(),
      EditorState.readOnly.of(true),
      EditorView.editable.of(false),
      EditorView.contentAttributes.of({ tabindex: '0', 'aria-label': 'Response body', 'aria-readonly': 'true' }),
      EditorView.theme({ '&': { height: '100%' }, '.cm-scroller': { fontFamily: 'var(--mono-font)' } }),
    ];
    if (text.length <= WRAP_LIMIT) extensions.push(EditorView.lineWrapping);
    if (!big) {
      extensions.push(languageOf(language));
      if (!dark) extensions.push(syntaxHighlighting(defaultHighlightStyle, { fallback: true }));
    }
    if (dark) extensions.push(oneDark);
    const created = new EditorView({ state: EditorState.create({ doc: text, extensions }), parent: host.current });
    view.current = created;
    return () => {
      created.destroy();
      view.current = null;
    };
  }, [text, language, dark]);

  return <div className="code-view" ref={host} style={{ height }} data-testid={testId} />;
}
