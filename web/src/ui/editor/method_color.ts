// One colour per HTTP method, shared by every list and tag that shows a method.
const METHOD_COLORS: Record<string, string> = {
  GET: '#52c41a',
  POST: '#faad14',
  PUT: '#1677ff',
  DELETE: '#ff4d4f',
  PATCH: '#13c2c2',
  HEAD: '#722ed1',
  OPTIONS: '#8c8c8c',
};

export function methodColor(method: string): string {
  return METHOD_COLORS[method] ?? '#8c8c8c';
}
