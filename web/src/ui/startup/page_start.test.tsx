import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { clearLocalStorage, installGlobalErrorBanner, renderWithFallbacks, type RenderStep } from './page_start';

function Boom(): never {
  throw new Error('render exploded');
}

const ok = (text: string): RenderStep => ({ element: () => <p>{text}</p> });
const broken: RenderStep = { element: () => <Boom /> };

let container: HTMLDivElement;

beforeEach(() => {
  container = document.createElement('div');
  document.body.appendChild(container);
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});

afterEach(() => {
  document.body.replaceChildren();
  localStorage.clear();
});

describe('render fallbacks', () => {
  // React's development build replays render errors as window errors; keep them out of the log.
  const quiet = (event: ErrorEvent) => event.preventDefault();
  beforeEach(() => window.addEventListener('error', quiet));
  afterEach(() => window.removeEventListener('error', quiet));

  it('renders the first step that works, after clearing local storage as the fallback asks', () => {
    localStorage.setItem('onboarding', 'done');
    renderWithFallbacks(container, [broken, { ...ok('second'), prepare: clearLocalStorage }, ok('third')]);
    expect(container.textContent).toBe('second');
    expect(localStorage.length).toBe(0);
  });

  it('builds the failure panel by hand when every step fails', () => {
    renderWithFallbacks(container, [broken, broken, broken]);
    expect(container.querySelector('h1')?.textContent).toBe('Failed to initialize Vorlent');
    expect(container.textContent).toContain('render exploded');
    expect(container.textContent).toContain('Please check the console for more details.');
    expect(container.querySelector('button')?.textContent).toBe('Reload Page');
    expect(console.error).toHaveBeenCalledWith('Failed to render App:', expect.any(Error));
  });
});

describe('global error banner', () => {
  it('shows the message as text across the top and leaves the event to the browser', () => {
    const uninstall = installGlobalErrorBanner();
    const event = new ErrorEvent('error', { message: '<b>bad</b> thing', cancelable: true });
    window.dispatchEvent(event);
    uninstall();

    const banner = document.querySelector<HTMLElement>('[data-testid="global-error-banner"]');
    expect(banner?.textContent).toBe('Error: <b>bad</b> thing');
    expect(banner?.querySelector('b')).toBeNull();
    expect(banner?.style.zIndex).toBe('10000');
    expect(event.defaultPrevented).toBe(false);
  });
});
