// Modules made by the build (web/scripts/antd_static_styles.ts).
declare module 'virtual:antd-static-styles' {
  /** The addresses of antd's stylesheets per theme; null outside a production build. */
  const sheets: { light: string; dark: string } | null;
  export default sheets;
}
