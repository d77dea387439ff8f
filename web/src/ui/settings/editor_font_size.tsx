import { useEffect } from 'react';
import { useAppSelector } from '../../state/hooks';
import './settings.css';

/** Carries the stored editor font size to the request and response editors' text. */
export function EditorFontSize() {
  const size = useAppSelector((state) => state.ui.editorFontSize);
  useEffect(() => {
    const root = document.documentElement;
    root.style.setProperty('--editor-font-size', `${size || 14}px`);
    return () => {
      root.style.removeProperty('--editor-font-size');
    };
  }, [size]);
  return null;
}
