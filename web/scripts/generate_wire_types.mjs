// Writes src/generated/wire.ts from the wire schema in ../schema: the records, slice states,
// action payloads, command arguments and replies, and event payloads as TypeScript types, plus
// the union of the actions the host accepts. Runs before every typecheck, test and build, so the
// page's types cannot drift from what the host checks.
import { mkdir, readdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { compile } from 'json-schema-to-typescript';

const webDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const schemaDir = path.resolve(webDir, '..', 'schema');
const outFile = path.join(webDir, 'src', 'generated', 'wire.ts');

async function schemaFiles(dir, prefix = '') {
  const out = [];
  for (const entry of (await readdir(dir, { withFileTypes: true })).sort((a, b) => a.name.localeCompare(b.name))) {
    const relative = prefix + entry.name;
    if (entry.isDirectory()) out.push(...(await schemaFiles(path.join(dir, entry.name), relative + '/')));
    else if (entry.name.endsWith('.json')) out.push(relative);
  }
  return out;
}

/** The file a reference points into, relative to the schema folder ('' part: the same file). */
function targetFile(from, ref) {
  const hash = ref.indexOf('#');
  const file = hash < 0 ? ref : ref.slice(0, hash);
  if (file === '') return from;
  return path.posix.normalize(path.posix.join(path.posix.dirname(from), file));
}

/** Every schema in one document: `$defs` are merged (names are unique across files), refs made local. */
function merge(docs) {
  const defs = {};
  const owner = {};
  for (const [file, doc] of Object.entries(docs)) {
    for (const name of Object.keys(doc.$defs ?? {})) {
      if (owner[name] !== undefined) throw new Error(`${file}: "${name}" is also defined in ${owner[name]}`);
      owner[name] = file;
    }
  }
  const localise = (file, node) => {
    if (Array.isArray(node)) return node.map((item) => localise(file, item));
    if (node === null || typeof node !== 'object') return node;
    // A reference with a note beside it would come out as a copy of the type it names.
    if (typeof node.$ref === 'string') node = { $ref: node.$ref };
    const out = {};
    for (const [key, value] of Object.entries(node)) {
      if (key === '$ref' && typeof value === 'string') {
        const match = /#\/\$defs\/([^/]+)$/.exec(value);
        const target = targetFile(file, value);
        if (match == null || docs[target]?.$defs?.[match[1]] === undefined) {
          throw new Error(`${file}: unresolved reference ${value}`);
        }
        out.$ref = `#/$defs/${match[1]}`;
      } else {
        out[key] = localise(file, value);
      }
    }
    return out;
  };
  const table = (member) => {
    const properties = {};
    for (const [file, doc] of Object.entries(docs)) {
      for (const [name, schema] of Object.entries(doc[member] ?? {})) {
        if (properties[name] !== undefined) throw new Error(`${file}: "${name}" is declared twice`);
        properties[name] = localise(file, schema);
      }
    }
    return properties;
  };
  for (const [file, doc] of Object.entries(docs)) {
    for (const [name, schema] of Object.entries(doc.$defs ?? {})) defs[name] = localise(file, schema);
  }
  const commands = table('commands');
  const record = (properties) => ({
    type: 'object',
    properties,
    required: Object.keys(properties),
    additionalProperties: false,
  });
  defs.CommandArgs = record(Object.fromEntries(Object.entries(commands).map(([name, c]) => [name, c.args])));
  defs.CommandReplies = record(Object.fromEntries(Object.entries(commands).map(([name, c]) => [name, c.reply])));
  defs.EventPayloads = record(table('events'));
  return { actions: table('actions'), commands, root: { title: 'ActionPayloads', ...record(table('actions')), $defs: defs } };
}

const docs = {};
for (const file of await schemaFiles(schemaDir)) docs[file] = JSON.parse(await readFile(path.join(schemaDir, file), 'utf8'));
const { actions, root } = merge(docs);

const body = await compile(root, 'ActionPayloads', {
  bannerComment: '',
  additionalProperties: false,
  unreachableDefinitions: true,
  unknownAny: true,
  format: true,
  style: { singleQuote: true, printWidth: 120 },
});

const actionTypes = Object.keys(actions);
const tail = `
/** Every action type the host's store accepts. */
export const ACTION_TYPES = [
${actionTypes.map((type) => `  '${type}',`).join('\n')}
] as const;

export type ActionType = (typeof ACTION_TYPES)[number];

/** An intent for the host's store; an action without a payload leaves \`payload\` out. */
export type StoreAction = {
  [K in ActionType]: ActionPayloads[K] extends null ? { type: K; payload?: null } : { type: K; payload: ActionPayloads[K] };
}[ActionType];

export type CommandName = keyof CommandArgs;
export type EventName = keyof EventPayloads;
`;

const text = `// Generated from the schema folder by scripts/generate_wire_types.mjs; do not edit.\n\n${body}${tail}`;
await mkdir(path.dirname(outFile), { recursive: true });
const previous = await readFile(outFile, 'utf8').catch(() => null);
// Left alone when unchanged, so watchers and incremental builds see no change.
if (previous !== text) await writeFile(outFile, text);
