/*
 * Ranks the operations of an index against a typed query. The constructor breaks each operation's
 * id, path, tags, summary and description into lower-case words once; a search then drops the
 * operations that fail the filters, adds up a weighted value for each query word and field, and
 * sorts by the total. Query and field words are lower-cased the same way, so matching ignores
 * ASCII case. Entries and hits hold pointers into the index, so it must stay alive and unchanged
 * while either is in use.
 */
#include "specs/operation_search.h"

#include <algorithm>

#include "platform/text.h"

namespace vorlent::specs {

// Camel case is not a boundary: "listPets by-ID 2" gives "listpets", "by", "id" and "2". Bytes
// outside ASCII separate words too. No word is ever empty, which matchValue relies on.
std::vector<std::string> searchWords(std::string_view text) {
  std::vector<std::string> words;
  std::string current;
  for (char raw : text) {
    const char c = platform::toLowerAscii(raw);
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      current += c;
    } else if (!current.empty()) {
      words.push_back(std::move(current));
      current.clear();
    }
  }
  if (!current.empty()) words.push_back(std::move(current));
  return words;
}

namespace {

// Only slashes separate here and braces are dropped, so "/User-Groups/{groupId}" gives
// "user-groups" and "groupid". The hyphen stays inside the segment, and the query words "user" and
// "groups" are each still found within it.
std::vector<std::string> pathSegments(std::string_view path) {
  std::vector<std::string> segments;
  std::string current;
  auto flush = [&] {
    if (!current.empty()) segments.push_back(platform::toLowerAscii(current));
    current.clear();
  };
  for (char c : path) {
    if (c == '/') {
      flush();
    } else if (c != '{' && c != '}') {
      current += c;
    }
  }
  flush();
  return segments;
}

std::vector<std::string> textWords(const Json& op, const char* key) {
  const auto* text = textMember(op, key);
  return text ? searchWords(*text) : std::vector<std::string>{};
}

// All filters that are set must hold. Method and tag comparisons are exact, including case, and an
// operation without a text method fails any method filter. A missing or non-boolean deprecated
// flag counts as false, so filtering for false keeps operations that never mention it.
bool passes(const Json& op, const SearchFilters& filters) {
  const auto* method = textMember(op, "method");
  if (!filters.methods.empty() &&
      (method == nullptr || std::find(filters.methods.begin(), filters.methods.end(), *method) ==
                                filters.methods.end())) {
    return false;
  }
  if (!filters.tags.empty()) {
    bool shared = false;
    if (const auto* tags = member(op, "tags"); tags && tags->is_array()) {
      for (const auto& tag : *tags) {
        if (tag.is_string() && std::find(filters.tags.begin(), filters.tags.end(),
                                         tag.get<std::string>()) != filters.tags.end()) {
          shared = true;
        }
      }
    }
    if (!shared) return false;
  }
  if (filters.deprecated) {
    const auto* flag = member(op, "deprecated");
    bool deprecated = flag && flag->is_boolean() && flag->get<bool>();
    if (deprecated != *filters.deprecated) return false;
  }
  if (filters.pathPrefix) {
    const auto* path = textMember(op, "path");
    if (path == nullptr || !path->starts_with(*filters.pathPrefix)) return false;
  }
  return true;
}

}  // namespace

OperationSearch::Words OperationSearch::wordsOf(std::vector<std::string> words) {
  Words out;
  for (const auto& word : words) {
    if (!out.joined.empty()) out.joined += ' ';
    out.joined += word;
  }
  // Moved last, because the loop above still reads the words to build the joined text.
  out.words = std::move(words);
  return out;
}

double OperationSearch::matchValue(const std::string& q, const Words& field) {
  const auto& words = field.words;
  if (field.joined.find(q) == std::string::npos) {
    // No word holds the query word, so only a word inside the query can match.
    if (q.size() < 3) return 0;
    // Here the field word must lie inside the query word, so "users" still finds "user" at 0.8.
    // The minimum of three letters keeps short words such as "a" or "of" from matching nearly
    // everything.
    for (const auto& w : words) {
      if (w.size() >= 3 && w.size() <= q.size() && q.find(w) != std::string::npos) return 0.8;
    }
    return 0;
  }
  double best = 0;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const auto& w = words[i];
    double first = i == 0 ? 1.3 : 1.0;
    double value = 0;
    if (w == q) {
      value = 1.5 * first;
    } else if (w.starts_with(q)) {
      value = 1.2 * first;
    } else if (w.find(q) != std::string::npos) {
      value = 1.0;
    } else if (w.size() >= 3 && q.find(w) != std::string::npos) {
      value = 0.8;
    }
    // The best word counts, not the sum, so a long description gains nothing by repeating a word.
    best = std::max(best, value);
  }
  return best;
}

OperationSearch::OperationSearch(const Json& index) {
  const auto* operations = member(index, "operations");
  if (operations == nullptr || !operations->is_array()) return;
  entries_.reserve(operations->size());
  for (const auto& op : *operations) {
    // Initialised by position, so the order must follow the members of Entry; the empty braces are
    // the method, path segments and tags, filled in below.
    Entry entry{&op,
                {},
                wordsOf(textWords(op, "operationId")),
                {},
                {},
                wordsOf(textWords(op, "summary")),
                wordsOf(textWords(op, "description"))};
    if (const auto* method = textMember(op, "method")) {
      entry.lowerMethod = platform::toLowerAscii(*method);
    }
    if (const auto* path = textMember(op, "path")) entry.segments = wordsOf(pathSegments(*path));
    if (const auto* tags = member(op, "tags"); tags && tags->is_array()) {
      for (const auto& tag : *tags) {
        if (tag.is_string()) entry.tagWords.push_back(wordsOf(searchWords(tag.get<std::string>())));
      }
    }
    entries_.push_back(std::move(entry));
  }
}

std::vector<SearchHit> OperationSearch::search(std::string_view query,
                                               const SearchOptions& options) const {
  std::vector<SearchHit> hits;
  auto queryWords = searchWords(query);
  for (const auto& entry : entries_) {
    if (!passes(*entry.operation, options.filters)) continue;
    SearchHit hit;
    hit.operation = entry.operation;
    // A query of punctuation alone has no words either and lists everything that passes the
    // filters.
    if (queryWords.empty()) {
      hit.score = 1;
      hits.push_back(std::move(hit));
      continue;
    }
    auto note = [&hit, &options](const char* field, const std::string& word) {
      if (!options.highlights) return;
      auto& words = hit.highlights[field];
      if (std::find(words.begin(), words.end(), word) == words.end()) words.push_back(word);
    };
    for (const auto& q : queryWords) {
      // The method must match as a whole. For "get user", a GET operation with id "getUser" and
      // path "/users" scores 150 + 124.8 for "get" and 80 + 93.6 for "user", 448.4 in all.
      if (q == entry.lowerMethod) {
        hit.score += 150;
        note("method", q);
      }
      auto scoreField = [&](const char* field, double weight, const Words& words) {
        double value = matchValue(q, words);
        if (value > 0) {
          hit.score += weight * value;
          note(field, q);
        }
      };
      scoreField("operationId", 80, entry.operationIdWords);
      scoreField("path", 60, entry.segments);
      // Each tag is scored separately, so two matching tags add up.
      for (const auto& words : entry.tagWords) scoreField("tags", 50, words);
      scoreField("summary", 40, entry.summaryWords);
      scoreField("description", 20, entry.descriptionWords);
    }
    // One matching query word is enough to stay in the list; further ones only raise the rank.
    if (hit.score > 0) hits.push_back(std::move(hit));
  }
  // The stable sort keeps index order among equal scores. The limit is applied afterwards, so it
  // cuts the lowest ranked hits.
  std::stable_sort(hits.begin(), hits.end(),
                   [](const SearchHit& a, const SearchHit& b) { return a.score > b.score; });
  if (options.limit && hits.size() > *options.limit) hits.resize(*options.limit);
  return hits;
}

std::vector<SearchHit> searchOperations(const Json& index, std::string_view query,
                                        const SearchOptions& options) {
  // The temporary search object is gone on return, but the hits point into the index and stay
  // valid with it.
  return OperationSearch(index).search(query, options);
}

Json searchHitJson(const SearchHit& hit) {
  Json json = Json::object();
  json["operation"] = hit.operation ? *hit.operation : Json();
  json["score"] = hit.score;
  Json highlights = Json::object();
  for (const auto& [field, words] : hit.highlights) highlights[field] = words;
  json["highlights"] = std::move(highlights);
  return json;
}

}  // namespace vorlent::specs
