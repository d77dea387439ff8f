import { Flex, Typography } from 'antd';
import { JsonTree } from '../response/lazy_viewers';

const TREE_LIMIT = 500_000;

type Parsed = { value: unknown } | { refusal: string };

function parse(body: string): Parsed {
  const trimmed = body.trim();
  const looksStructured = (trimmed.startsWith('{') && trimmed.endsWith('}')) || (trimmed.startsWith('[') && trimmed.endsWith(']'));
  if (!looksStructured) return { refusal: 'Both responses must be valid JSON to use JSON view' };
  if (body.length > TREE_LIMIT) return { refusal: 'Response bodies are too large for JSON tree view. Use the Raw tab instead.' };
  try {
    return { value: JSON.parse(body) as unknown };
  } catch {
    return { refusal: 'Error parsing JSON' };
  }
}

/** Both bodies as JSON trees in two columns. */
export function SideBySide({ baseline, compareTo }: { baseline: string; compareTo: string }) {
  const left = parse(baseline);
  const right = parse(compareTo);
  const refusal = 'refusal' in left ? left.refusal : 'refusal' in right ? right.refusal : null;
  if (refusal != null) return <Typography.Text type="secondary">{refusal}</Typography.Text>;
  return (
    <Flex gap={12} className="compare-side-by-side">
      {[
        ['Baseline', left],
        ['Compare To', right],
      ].map(([title, parsed]) => (
        <Flex vertical key={title as string} style={{ flex: 1, minWidth: 0 }}>
          <Typography.Text strong>{title as string}</Typography.Text>
          <div className="compare-tree">
            <JsonTree value={(parsed as { value: unknown }).value} />
          </div>
        </Flex>
      ))}
    </Flex>
  );
}
