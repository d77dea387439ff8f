// A build step: antd's styles for the light and the dark theme as two stylesheets, and the module
// `virtual:antd-static-styles` that gives the page their addresses (null outside a production
// build, where antd builds its styles at run time as usual).
import { mkdirSync, readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { createServer, type Plugin } from 'vite';

const VIRTUAL = 'virtual:antd-static-styles';
const RESOLVED = `\0${VIRTUAL}`;
const MODES = ['light', 'dark'] as const;

/** The antd components the page's source imports, so the sheets hold what can be shown. */
function importedComponents(dir: string, found = new Set<string>()): Set<string> {
  for (const name of readdirSync(dir)) {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) {
      importedComponents(path, found);
      continue;
    }
    if (!/\.tsx?$/.test(name) || /\.test\.tsx?$/.test(name)) continue;
    for (const match of readFileSync(path, 'utf8').matchAll(/import\s*\{([^}]*)\}\s*from\s*'antd'/g)) {
      for (const item of match[1]!.split(',')) {
        const imported = item.trim().split(/\s+as\s+/)[0]!.trim();
        if (/^[A-Z]/.test(imported)) found.add(imported);
      }
    }
  }
  return found;
}

export function antdStaticStyles(): Plugin {
  let root = '';
  let enabled = false;
  const files: Partial<Record<(typeof MODES)[number], string>> = {};
  return {
    name: 'vorlent-antd-static-styles',
    configResolved(config) {
      root = config.root;
      enabled = config.command === 'build' && !config.build.ssr && config.mode === 'production';
    },
    async buildStart() {
      if (!enabled) return;
      const components = [...importedComponents(join(root, 'src'))].sort();
      // antd renders on the server side of a throwaway dev server, which compiles the theme
      // module the page itself uses.
      const server = await createServer({ root, configFile: false, logLevel: 'error', server: { middlewareMode: true, hmr: false, ws: false }, appType: 'custom' });
      try {
        const { antdStylesheet } = (await server.ssrLoadModule('/scripts/antd_styles.ts')) as typeof import('./antd_styles');
        const out = join(root, 'node_modules', '.vorlent-antd-styles');
        mkdirSync(out, { recursive: true });
        for (const mode of MODES) {
          const file = join(out, `antd-${mode}.css`);
          writeFileSync(file, antdStylesheet(mode, components));
          files[mode] = file;
        }
      } finally {
        await server.close();
      }
    },
    resolveId(id) {
      return id === VIRTUAL ? RESOLVED : undefined;
    },
    load(id) {
      if (id !== RESOLVED) return undefined;
      if (!enabled || files.light == null || files.dark == null) return 'export default null;';
      return [`import light from ${JSON.stringify(`${files.light}?url`)};`, `import dark from ${JSON.stringify(`${files.dark}?url`)};`, 'export default { light, dark };'].join('\n');
    },
  };
}
