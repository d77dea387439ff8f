#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "specs/spec_issue.h"

namespace vorlent::specs {

struct SearchFilters {
  std::vector<std::string> methods;  // upper case; empty: any
  std::vector<std::string> tags;     // shares one; empty: any
  std::optional<bool> deprecated;
  std::optional<std::string> pathPrefix;
};

struct SearchOptions {
  std::optional<std::size_t> limit;
  SearchFilters filters;
  // Which words matched which field; a caller that shows only the order leaves them out.
  bool highlights = true;
};

struct SearchHit {
  const Json* operation = nullptr;  // points into the index searched
  double score = 0;
  // Field name ("method", "operationId", "path", "tags", "summary", "description") to the
  // query words that matched it.
  std::map<std::string, std::vector<std::string>> highlights;
};

// An index's operations with the words each is ranked by, taken apart once: the explorer asks
// per keystroke, and splitting every summary and description again for each key cost far more
// than the ranking. It points into the index, which must outlive it.
class OperationSearch {
 public:
  explicit OperationSearch(const Json& index);

  // Ranks the operations against the query words; with no words every operation that passes
  // the filters scores 1, in index order.
  std::vector<SearchHit> search(std::string_view query, const SearchOptions& options = {}) const;

 private:
  // The words of one field, and the same words joined by spaces: a query word (letters and
  // digits only) that the joined text does not hold is in none of the words, which rules out
  // every match but one with a single scan.
  struct Words {
    std::vector<std::string> words;
    std::string joined;
  };
  struct Entry {
    const Json* operation;
    std::string lowerMethod;
    Words operationIdWords;
    Words segments;
    std::vector<Words> tagWords;
    Words summaryWords;
    Words descriptionWords;
  };
  static Words wordsOf(std::vector<std::string> words);
  static double matchValue(const std::string& query, const Words& words);
  std::vector<Entry> entries_;
};

// One search of an index that is searched only once.
std::vector<SearchHit> searchOperations(const Json& index, std::string_view query,
                                        const SearchOptions& options = {});

// Lower-case words of a text: split at every character other than a-z and 0-9.
std::vector<std::string> searchWords(std::string_view text);

Json searchHitJson(const SearchHit& hit);

}  // namespace vorlent::specs
