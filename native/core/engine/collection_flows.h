#pragma once

// The naming and matching rules of the collections panel and the Save Request dialog, kept
// apart from the store so both the commands and their tests use the very same rules.
#include <string>
#include <string_view>
#include <vector>

#include "model/collection.h"
#include "model/history.h"

namespace vorlent::engine {

// `base` while no sibling has that name (letter case ignored), else the first free of
// "<base> 1", "<base> 2", ...
std::string numberedNewName(std::string_view base, const std::vector<std::string>& siblingNames);

// The name the Save Request dialog offers: "New Request" without a URL, else the method and
// the URL's last path segment (the host when the path has none), or "<method> Request" when
// the URL cannot be read even with "https://" put in front.
std::string suggestedSaveName(std::string_view method, std::string_view url);

// The bookmark that stands for a saved request: one made from it (by source id), or, for
// bookmarks older than source ids, one with the same name and URL. A favourite one is
// preferred, so that toggling a starred request unstars it. Null when none does.
const model::BookmarkedRequest* bookmarkFor(const model::SavedRequest& node,
                                            const std::vector<model::BookmarkedRequest>& bookmarks);

// The saved requests of every collection that count as starred, in tree order.
std::vector<std::string> starredRequestIds(const std::vector<model::Collection>& collections,
                                           const std::vector<model::BookmarkedRequest>& bookmarks);

// The names of the nodes of a list, for the duplicate checks.
std::vector<std::string> namesOf(const std::vector<model::TreeItem>& items);

}  // namespace vorlent::engine
