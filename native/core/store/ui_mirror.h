#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "store/store.h"

namespace vorlent::store {

// What the page's read-only copy of the state needs: a full snapshot once, then the slices
// that changed after each batch of dispatches, each with its revision so a page that hears of
// a change twice (reply and event) applies it once. Slices travel in their mirror form (no
// response bodies); derived entries travel beside the slice they are worked out from.
class UiMirror {
 public:
  explicit UiMirror(const Store& store);

  // A top-level entry of the page's state worked out from one slice after each of its
  // changes, and sent with that slice's revision.
  void derive(std::string key, std::string fromSlice, std::function<Json()> compute);
  // The same from several slices: worked out again when any of them changes, and sent with the
  // sum of their revisions, which grows whenever one of them does.
  void derive(std::string key, std::vector<std::string> fromSlices, std::function<Json()> compute);

  // {"state": <snapshot>, "revisions": {key: n}}.
  Json snapshot();

  // {"slices": {key: state}, "revisions": {key: n}} for slices (and the entries derived from
  // them) changed since the last call, or null when nothing changed. A slice whose bulk member
  // is as it was when last sent travels in "members" instead, without that member, with its
  // "bases" revision: the change applies to a page holding that revision or a later one.
  Json takeChanges();

 private:
  struct Derived {
    std::string key;
    std::vector<std::string> fromSlices;
    std::function<Json()> compute;
  };

  // The entry's revision; nothing when one of its slices is missing from the store.
  [[nodiscard]] std::optional<std::uint64_t> revisionOf(const Derived& entry) const;

  // The bulk member of a slice as this mirror last sent it: its version and the slice revision.
  struct SentBulk {
    std::uint64_t version = 0;
    std::uint64_t revision = 0;
  };

  const Store& store_;
  RevisionTracker tracker_;
  std::map<std::string, SentBulk, std::less<>> sentBulk_;
  std::vector<Derived> derived_;
};

}  // namespace vorlent::store
