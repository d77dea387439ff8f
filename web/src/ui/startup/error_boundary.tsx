import { Component, type ErrorInfo, type ReactNode } from 'react';
import { Button, Result } from 'antd';

interface ErrorBoundaryProps {
  children: ReactNode;
  /** Shown instead of the generic result page when given. */
  fallback?: ReactNode;
}

interface ErrorBoundaryState {
  error: Error | null;
}

function asError(thrown: unknown): Error {
  return thrown instanceof Error ? thrown : new Error(String(thrown));
}

export class ErrorBoundary extends Component<ErrorBoundaryProps, ErrorBoundaryState> {
  override state: ErrorBoundaryState = { error: null };

  static getDerivedStateFromError(thrown: unknown): ErrorBoundaryState {
    return { error: asError(thrown) };
  }

  override componentDidCatch(thrown: unknown, info: ErrorInfo): void {
    console.error('ErrorBoundary caught:', thrown, info.componentStack);
    console.error('Uncaught error:', thrown);
  }

  private readonly tryAgain = () => this.setState({ error: null });

  override render(): ReactNode {
    const { error } = this.state;
    if (error == null) return this.props.children;
    if (this.props.fallback !== undefined) return this.props.fallback;
    return (
      <Result
        status="error"
        title="Something went wrong"
        subTitle={error.message || 'An unexpected error occurred'}
        extra={[
          <Button key="again" type="primary" onClick={this.tryAgain}>
            Try Again
          </Button>,
          <Button key="reload" onClick={() => window.location.reload()}>
            Reload Page
          </Button>,
        ]}
      />
    );
  }
}
