import type { RecentItem, StoreAction } from '../../state/types';
import { savedRequestOf, type SearchIndex, type SearchResult } from './search_index';

/** What choosing a row does: the store intents in order, then at most one history entry to load. */
export interface Pick {
  actions: StoreAction[];
  /** A history entry whose request goes into the editor (the host builds it from the entry). */
  historyEntryId?: string;
}

/** The recent item a pick leaves behind; folders live in the recent list as collections. */
export function recentOf(result: SearchResult): StoreAction {
  return {
    type: 'recents/addRecentItem',
    payload: {
      id: result.id,
      type: result.type === 'folder' ? 'collection' : result.type,
      name: result.name,
      subtitle: result.subtitle,
    },
  };
}

function open(result: SearchResult): StoreAction[] {
  switch (result.type) {
    case 'collection':
      return [{ type: 'collection/setActiveCollection', payload: result.id }];
    case 'folder':
      return [
        ...(result.parentId ? [{ type: 'collection/setActiveCollection', payload: result.parentId } as const] : []),
        { type: 'collection/setActiveItem', payload: result.id },
      ];
    case 'request': {
      const actions: StoreAction[] = [];
      if (result.parentId) actions.push({ type: 'collection/setActiveCollection', payload: result.parentId });
      actions.push({ type: 'collection/setActiveItem', payload: result.id });
      const saved = savedRequestOf(result);
      if (saved != null) {
        actions.push({
          type: 'request/loadRequestFromCollection',
          payload: {
            request: saved.request,
            sourceInfo: { collectionId: result.parentId ?? '', requestId: result.id, requestName: result.name },
          },
        });
      }
      return actions;
    }
    case 'environment':
      return [{ type: 'environment/setActiveEnvironment', payload: result.id }];
    case 'history':
      return [];
  }
}

/** Choosing a search result: it joins the recent list, then opens what it names. */
export function pickResult(result: SearchResult): Pick {
  const pick: Pick = { actions: [recentOf(result), ...open(result)] };
  if (result.type === 'history' && result.data != null) pick.historyEntryId = result.id;
  return pick;
}

/**
 * Choosing a recent item: it carries an id and nothing else. A recent request is selected, not
 * loaded; a recent history entry only closes the palette. A folder was recorded as a collection:
 * its id is found among the folders and the folder is selected in its collection.
 */
export function pickRecent(item: RecentItem, index: SearchIndex): Pick {
  const known = index.byId.get(item.id);
  const actions: StoreAction[] = [recentOf({ id: item.id, type: item.type, name: item.name, subtitle: item.subtitle ?? '' })];
  switch (item.type) {
    case 'collection':
      if (known?.type === 'folder') actions.push(...open(known));
      else actions.push({ type: 'collection/setActiveCollection', payload: item.id });
      break;
    case 'request':
      if (known?.parentId) actions.push({ type: 'collection/setActiveCollection', payload: known.parentId });
      actions.push({ type: 'collection/setActiveItem', payload: item.id });
      break;
    case 'environment':
      actions.push({ type: 'environment/setActiveEnvironment', payload: item.id });
      break;
    case 'history':
      break;
  }
  return { actions };
}
