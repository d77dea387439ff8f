// Injected before the page's own scripts: the only door from the page to the host.
(() => {
  if (window.__VORLENT_IPC__) return;
  const pending = new Map();
  const listeners = new Map();
  let nextId = 1;
  const post = (message) => window.webkit.messageHandlers.vorlent.postMessage(JSON.stringify(message));
  Object.defineProperty(window, '__VORLENT_RESOLVE__', {
    value: (id, ok, payload) => {
      const call = pending.get(id);
      if (!call) return;
      pending.delete(id);
      if (ok) call.resolve(payload);
      else call.reject(new Error(typeof payload === 'string' ? payload : JSON.stringify(payload)));
    },
  });
  Object.defineProperty(window, '__VORLENT_EMIT__', {
    value: (event, payload) => {
      for (const cb of [...(listeners.get(event) || [])]) {
        try { cb(payload); } catch (e) { console.error('[Vorlent] event listener failed', e); }
      }
    },
  });
  Object.defineProperty(window, '__VORLENT_IPC__', {
    value: Object.freeze({
      invoke(method, params) {
        return new Promise((resolve, reject) => {
          const id = nextId++;
          pending.set(id, { resolve, reject });
          try { post({ id, method, params: params ?? {} }); } catch (e) { pending.delete(id); reject(e); }
        });
      },
      listen(event, cb) {
        if (!listeners.has(event)) listeners.set(event, new Set());
        listeners.get(event).add(cb);
        return () => listeners.get(event)?.delete(cb);
      },
    }),
  });
})();
