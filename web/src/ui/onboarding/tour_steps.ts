export interface TourStep {
  id: string;
  title: string;
  description: string;
  /** An emoji shown large above the title. */
  icon: string;
  details: string[];
  tip?: string;
  codeExample?: string;
}

export const TOUR_STEPS: readonly TourStep[] = [
  {
    id: 'send-request',
    icon: '🚀',
    title: 'Send Your First Request',
    description: 'Paste a URL and hit Send. No setup required.',
    details: ['Enter any API URL in the address bar', 'Choose your HTTP method (GET, POST, etc.)', 'Click Send to see the response instantly'],
    tip: 'You can copy cURL commands from browser DevTools and import them directly.',
  },
  {
    id: 'environments',
    icon: '🌍',
    title: 'Environment Variables',
    description: 'Use {{variables}} to switch between servers easily.',
    details: [
      'Create environments like "Development" and "Production"',
      'Define variables like {{base_url}}, {{api_key}}',
      'Switch environments from the sidebar dropdown',
    ],
    tip: 'Variables in URLs, headers, and body are automatically replaced.',
    codeExample: '{{base_url}}/api/v1/users',
  },
  {
    id: 'collections',
    icon: '📁',
    title: 'Organize with Collections',
    description: 'Group related requests into collections and folders.',
    details: ['Create collections for different projects or APIs', 'Organize requests into folders', 'Drag and drop to rearrange'],
    tip: 'Right-click on any request to duplicate, move, or export it.',
  },
  {
    id: 'export-git',
    icon: '📤',
    title: 'Export to Git',
    description: 'Your collections become JSON files for version control.',
    details: [
      'Each collection exports as a separate JSON file',
      'Environment secrets are gitignored automatically',
      'Perfect for team collaboration via Git',
    ],
    tip: 'Use File → Export → Folder (Git) to export your entire workspace.',
    codeExample: [
      'vorlent-export/',
      '├── .gitignore          # Protects secrets',
      '├── collections/',
      '│   └── my-api/',
      '│       └── *.json      # Safe to commit',
      '└── environments/',
      '    └── *.env           # Gitignored',
    ].join('\n'),
  },
  {
    id: 'import-git',
    icon: '📥',
    title: 'Import from Git',
    description: 'Restore or share API collections via Git.',
    details: ["Clone your team's API repo", 'Use File → Import → Folder (Git)', 'All collections and environments are restored'],
    tip: 'Keep API tests in the same repo as your code for easy collaboration.',
    codeExample: ['$ git clone https://git.example.com/your-team/api-tests.git', '$ # Then: File → Import → Folder (Git)'].join('\n'),
  },
];
