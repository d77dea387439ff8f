import type { ReactNode } from 'react';

// The tree's row icons, drawn inline. A list row mounts several at once, and the icon
// package's components each look for their stylesheet in the document on every mount, which
// is what made opening a folder of a big collection slow.

function Svg({ children, className }: { children: ReactNode; className?: string }) {
  return (
    <svg
      className={className == null ? 'row-icon' : `row-icon ${className}`}
      viewBox="0 0 16 16"
      width="1em"
      height="1em"
      fill="currentColor"
      aria-hidden
      focusable="false"
    >
      {children}
    </svg>
  );
}

export const CaretRight = () => (
  <Svg>
    <path d="M6 3.5v9L11.5 8z" />
  </Svg>
);

export const CaretDown = () => (
  <Svg>
    <path d="M3.5 6h9L8 11.5z" />
  </Svg>
);

export const FolderClosed = () => (
  <Svg>
    <path d="M1.5 3.5a1 1 0 0 1 1-1h3.6l1.4 1.5h6a1 1 0 0 1 1 1v7.5a1 1 0 0 1-1 1h-11a1 1 0 0 1-1-1zm1.2.2V12.3h10.6V5.2H7l-1.4-1.5z" />
  </Svg>
);

export const FolderOpen = () => (
  <Svg>
    <path d="M1.5 3.5a1 1 0 0 1 1-1h3.6l1.4 1.5h5.5a1 1 0 0 1 1 1V6.5h.8a.6.6 0 0 1 .58.78l-1.9 5.5a1 1 0 0 1-.95.72H2.5a1 1 0 0 1-1-1zm1.2.2v6.6l1.2-3.4a1 1 0 0 1 .95-.7h7.95V5.2H7L5.6 3.7zm1.75 3.9-1.65 4.7h9.75l1.6-4.7z" />
  </Svg>
);

export const FileText = () => (
  <Svg className="tree-request-icon">
    <path d="M3.5 1.5h6l3 3v10h-9zm1.2 1.2v10.6h6.6V5.2H9V2.7zM6 7.5h4v1H6zm0 2.2h4v1H6z" />
  </Svg>
);

const STAR = 'M8 1.3l2 4.3 4.7.6-3.4 3.2.9 4.7L8 11.8l-4.2 2.3.9-4.7L1.3 6.2l4.7-.6z';

export const StarFilled = () => (
  <Svg>
    <path d={STAR} />
  </Svg>
);

export const StarOutlined = () => (
  <Svg>
    <path d={STAR} fill="none" stroke="currentColor" strokeWidth="1.2" strokeLinejoin="round" />
  </Svg>
);

export const Plus = () => (
  <Svg>
    <path d="M7.4 2.5h1.2v4.9h4.9v1.2H8.6v4.9H7.4V8.6H2.5V7.4h4.9z" />
  </Svg>
);

export const More = () => (
  <Svg>
    <circle cx="8" cy="3.2" r="1.3" />
    <circle cx="8" cy="8" r="1.3" />
    <circle cx="8" cy="12.8" r="1.3" />
  </Svg>
);
