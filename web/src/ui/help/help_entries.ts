export type HelpCategory = 'basics' | 'variables' | 'collections' | 'advanced';

export interface HelpEntry {
  id: string;
  question: string;
  answer: string;
  keywords: string[];
  category: HelpCategory;
}

export const CATEGORY_ORDER: HelpCategory[] = ['basics', 'variables', 'collections', 'advanced'];

export const CATEGORY_LABELS: Record<HelpCategory, string> = {
  basics: 'Getting Started',
  variables: 'Variables',
  collections: 'Collections',
  advanced: 'Advanced',
};

export const HELP_ENTRIES: HelpEntry[] = [
  {
    id: 'send-request',
    category: 'basics',
    question: 'How do I send a request?',
    answer:
      'Enter a URL in the request bar, select the HTTP method (GET, POST, etc.), and click Send. The response will appear in the panel below.',
    keywords: ['send', 'request', 'url', 'get', 'post', 'api'],
  },
  {
    id: 'add-headers',
    category: 'basics',
    question: 'How do I add headers to my request?',
    answer:
      'Click the "Headers" tab in the request panel. Add key-value pairs for your headers. Common headers include Authorization, Content-Type, and Accept.',
    keywords: ['headers', 'authorization', 'content-type', 'accept'],
  },
  {
    id: 'request-body',
    category: 'basics',
    question: 'How do I send data in the request body?',
    answer:
      'Click the "Body" tab, select your content type (JSON, Form Data, etc.), and enter your data. For JSON, make sure to use valid JSON syntax.',
    keywords: ['body', 'json', 'form', 'data', 'post', 'put'],
  },
  {
    id: 'view-response',
    category: 'basics',
    question: 'How do I view the response?',
    answer:
      'After sending a request, the response appears below. Use "Pretty" for formatted JSON, "Raw" for plain text, or "Headers" to see response headers.',
    keywords: ['response', 'pretty', 'raw', 'json', 'view'],
  },
  {
    id: 'what-variables',
    category: 'variables',
    question: 'What are environment variables?',
    answer:
      'Variables let you store values like API keys, base URLs, or tokens. Use {{variableName}} syntax in your requests, and the value gets replaced when you send.',
    keywords: ['variables', 'environment', 'store', 'values'],
  },
  {
    id: 'use-variables',
    category: 'variables',
    question: 'How do I use variables in requests?',
    answer:
      'Type {{variableName}} anywhere in your URL, headers, or body. Example: {{baseUrl}}/api/users or Authorization: Bearer {{token}}',
    keywords: ['use', 'variables', 'syntax', 'double', 'braces'],
  },
  {
    id: 'create-environment',
    category: 'variables',
    question: 'How do I create an environment?',
    answer:
      'Click the gear icon or go to Settings > Environments. Create a new environment and add your variables as key-value pairs.',
    keywords: ['create', 'environment', 'new', 'settings'],
  },
  {
    id: 'save-response-variable',
    category: 'variables',
    question: 'How do I save a response value as a variable?',
    answer:
      'In the Pretty response view, right-click on any JSON value and select "Save as Variable". Choose a name and the environment to save it to.',
    keywords: ['save', 'response', 'variable', 'right-click', 'extract'],
  },
  {
    id: 'what-collections',
    category: 'collections',
    question: 'What are collections?',
    answer:
      'Collections are folders that group related API requests together. Use them to organize requests by project, feature, or workflow.',
    keywords: ['collections', 'organize', 'group', 'folder'],
  },
  {
    id: 'create-collection',
    category: 'collections',
    question: 'How do I create a collection?',
    answer:
      'Click the + button in the Collections panel on the left sidebar. Give your collection a name and optionally a description.',
    keywords: ['create', 'collection', 'new', 'add'],
  },
  {
    id: 'save-request',
    category: 'collections',
    question: 'How do I save a request to a collection?',
    answer:
      'After configuring your request, click Save (or Cmd/Ctrl + S). Select the collection and folder where you want to save it.',
    keywords: ['save', 'request', 'collection', 'store'],
  },
  {
    id: 'import-export',
    category: 'collections',
    question: 'How do I import or export collections?',
    answer:
      'Use File > Import to bring in Postman collections or OpenAPI specs. Use File > Export to save your collections as JSON files for sharing or backup.',
    keywords: ['import', 'export', 'postman', 'openapi', 'share', 'backup'],
  },
  {
    id: 'query-params',
    category: 'advanced',
    question: 'How do I add query parameters?',
    answer:
      'Click the "Params" tab to add query parameters as key-value pairs. They will automatically be appended to your URL as ?key=value&key2=value2.',
    keywords: ['query', 'params', 'parameters', 'url', 'question mark'],
  },
  {
    id: 'authentication',
    category: 'advanced',
    question: 'How do I handle authentication?',
    answer:
      'Click the "Auth" tab to configure authentication. Choose your auth type (Bearer Token, Basic Auth, API Key) and enter your credentials.',
    keywords: ['auth', 'authentication', 'bearer', 'token', 'basic', 'api key'],
  },
];

export interface HelpGroup {
  category: HelpCategory;
  entries: HelpEntry[];
}

/** The entries whose question, answer or a keyword holds the search text, by category. */
export function searchHelp(search: string, entries: HelpEntry[] = HELP_ENTRIES): HelpGroup[] {
  const needle = search.toLowerCase();
  const matching = entries.filter(
    (entry) =>
      needle === '' ||
      entry.question.toLowerCase().includes(needle) ||
      entry.answer.toLowerCase().includes(needle) ||
      entry.keywords.some((keyword) => keyword.includes(needle)),
  );
  return CATEGORY_ORDER.map((category) => ({
    category,
    entries: matching.filter((entry) => entry.category === category),
  })).filter((group) => group.entries.length > 0);
}
