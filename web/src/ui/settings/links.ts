import { shellOpen } from '../../bridge/commands';

export const PRODUCT_NAME = 'Vorlent';
export const PRODUCT_VERSION = 'Beta 0.5.0';
export const WEBSITE_URL = 'https://vorlent.app';
export const DOCS_URL = 'https://vorlent.app/docs';
export const SUPPORT_MAIL = 'mailto:support@vorlent.app?subject=Vorlent%20issue';

/**
 * Opens a link with the system's opener. Where the host has none (the served page on a machine
 * without a display), the browser the page runs in opens it instead; failures are not reported.
 */
export function openLink(link: string): void {
  shellOpen(link).catch(() => {
    window.open(link, '_blank', 'noopener,noreferrer');
  });
}
