import { useEffect, useRef } from 'react';
import { EditorState, type Extension } from '@codemirror/state';
import { EditorView, lineNumbers } from '@codemirror/view';
import { MergeView, unifiedMergeView } from '@codemirror/merge';
import { json } from '@codemirror/lang-json';
import { syntaxHighlighting, defaultHighlightStyle } from '@codemirror/language';
import { oneDark } from '@codemirror/theme-one-dark';

export interface DiffViewProps {
  baseline: string;
  compareTo: string;
  /** Unchanged stretches folded down to three lines of context around each change. */
  changesOnly: boolean;
  layout: 'split' | 'unified';
  dark: boolean;
}

const CONTEXT_LINES = 3;

function sideExtensions(dark: boolean): Extension[] {
  return [
    lineNumbers(),
    json(),
    dark ? oneDark : syntaxHighlighting(defaultHighlightStyle, { fallback: true }),
    EditorState.readOnly.of(true),
    EditorView.editable.of(false),
    EditorView.theme({ '&': { fontSize: '12px' }, '.cm-scroller': { fontFamily: 'ui-monospace, SFMono-Regular, Menlo, monospace' } }),
  ];
}

/** The two normalised bodies as a line diff, side by side or in one column. */
export function DiffView({ baseline, compareTo, changesOnly, layout, dark }: DiffViewProps) {
  const host = useRef<HTMLDivElement | null>(null);
  useEffect(() => {
    const parent = host.current;
    if (parent == null) return;
    const folding = changesOnly ? { collapseUnchanged: { margin: CONTEXT_LINES, minSize: CONTEXT_LINES + 1 } } : {};
    if (layout === 'split') {
      const view = new MergeView({
        a: { doc: baseline, extensions: sideExtensions(dark) },
        b: { doc: compareTo, extensions: sideExtensions(dark) },
        parent,
        ...folding,
        gutter: true,
      });
      return () => view.destroy();
    }
    const view = new EditorView({
      parent,
      state: EditorState.create({
        doc: compareTo,
        extensions: [
          ...sideExtensions(dark),
          unifiedMergeView({ original: baseline, mergeControls: false, ...folding }),
        ],
      }),
    });
    return () => view.destroy();
  }, [baseline, compareTo, changesOnly, layout, dark]);
  return <div ref={host} className="compare-diff" data-testid="compare-diff" />;
}
