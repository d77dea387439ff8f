/*
 * Works out names and bookmark matches for saved requests purely from the values passed in,
 * keeping no state between calls. Name clashes are settled by one comparison that ignores letter
 * case, and a suggested name is cut from the URL only after parsing has normalised it. The starred
 * list is built on the bookmark lookup, so both agree on which bookmark stands for a request.
 */
#include "engine/collection_flows.h"

#include <algorithm>

#include "model/tree.h"
#include "store/name_match.h"
#include "transport/url.h"

namespace vorlent::engine {
namespace {

bool taken(const std::vector<std::string>& names, std::string_view name) {
  return std::any_of(names.begin(), names.end(),
                     [name](const std::string& other) { return store::sameName(other, name); });
}

// The path of a normalised URL (scheme://authority/path?query), without the query.
std::string_view pathOf(std::string_view href) {
  const auto scheme = href.find("://");
  if (scheme == std::string_view::npos) return {};
  const auto slash = href.find('/', scheme + 3);
  if (slash == std::string_view::npos) return {};
  std::string_view path = href.substr(slash);
  return path.substr(0, path.find_first_of("?#"));
}

std::string_view lastSegment(std::string_view path) {
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// A source id settles the match alone, so a bookmark made from another request does not match
// through an equal name and URL. `isFavorite` plays no part here; the caller weighs it.
bool isFavoriteMatch(const model::BookmarkedRequest& bookmark, const model::SavedRequest& node) {
  if (bookmark.sourceRequestId) return *bookmark.sourceRequestId == node.id;
  return bookmark.name == node.name && bookmark.request.url == node.request.url;
}

}  // namespace

// With siblings "Folder" and "folder 1", the base "Folder" gives "Folder 2".
std::string numberedNewName(std::string_view base, const std::vector<std::string>& siblingNames) {
  std::string name(base);
  for (int counter = 1; taken(siblingNames, name); ++counter) {
    name = std::string(base) + " " + std::to_string(counter);
  }
  return name;
}

std::string suggestedSaveName(std::string_view method, std::string_view url) {
  if (url.empty()) return "New Request";
  std::string address(url);
  if (!address.starts_with("http")) address = "https://" + address;
  auto parsed = transport::parseUrl(address);
  if (!parsed) return std::string(method) + " Request";
  // The segment is a view into `parsed->href`, so `parsed` has to outlive it.
  std::string_view segment = lastSegment(pathOf(parsed->href));
  std::string name(method);
  name += ' ';
  if (segment.empty()) {
    name += parsed->host;
  } else {
    name += segment;
  }
  return name;
}

const model::BookmarkedRequest* bookmarkFor(
    const model::SavedRequest& node, const std::vector<model::BookmarkedRequest>& bookmarks) {
  const model::BookmarkedRequest* found = nullptr;
  for (const auto& bookmark : bookmarks) {
    if (!isFavoriteMatch(bookmark, node)) continue;
    if (bookmark.isFavorite) return &bookmark;
    // The first match is kept as a fallback while the search goes on for a favourite.
    if (found == nullptr) found = &bookmark;
  }
  return found;
}

std::vector<std::string> starredRequestIds(const std::vector<model::Collection>& collections,
                                           const std::vector<model::BookmarkedRequest>& bookmarks) {
  std::vector<std::string> ids;
  if (std::none_of(bookmarks.begin(), bookmarks.end(),
                   [](const auto& bookmark) { return bookmark.isFavorite; })) {
    return ids;
  }
  for (const auto& collection : collections) {
    for (const model::SavedRequest* node : model::requestsIn(collection.items)) {
      const auto* bookmark = bookmarkFor(*node, bookmarks);
      if (bookmark != nullptr && bookmark->isFavorite) ids.push_back(node->id);
    }
  }
  return ids;
}

std::vector<std::string> namesOf(const std::vector<model::TreeItem>& items) {
  std::vector<std::string> names;
  names.reserve(items.size());
  for (const auto& item : items) names.push_back(model::itemName(item));
  return names;
}

}  // namespace vorlent::engine
