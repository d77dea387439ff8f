/*
 * Turns key/value rows into percent-encoded query text and back, and cuts URLs around that text.
 * appendQueryString relies on buildQueryString and hands the URL back unchanged when no row
 * survives its filter. Results are owned copies, so they outlive the views passed in.
 */
#include "transport/query.h"

#include "platform/percent.h"
#include "platform/text.h"

namespace vorlent::transport {

namespace {

// Where the part of a URL that is sent ends.
std::size_t fragmentStart(std::string_view url) {
  const std::size_t hash = url.find('#');
  return hash == std::string_view::npos ? url.size() : hash;
}

}  // namespace

std::string buildQueryString(const std::vector<model::KeyValueRow>& rows, QueryOptions options) {
  std::string out;
  for (const model::KeyValueRow& row : rows) {
    // Trimming only decides whether the row counts; the key itself is encoded with its spaces.
    // Since a blank key never gets past here, out is empty only before the first row that is
    // written, which the separator test below relies on.
    if (platform::trim(row.key).empty()) continue;
    if (options.enabledOnly && !row.isEnabled()) continue;
    if (!out.empty()) out.push_back('&');
    out += platform::percentEncode(row.key, platform::PercentSet::Component);
    if (row.value) {
      out.push_back('=');
      out += platform::percentEncode(*row.value, platform::PercentSet::Component);
    }
  }
  return out;
}

std::string appendQueryString(std::string_view url, const std::vector<model::KeyValueRow>& rows,
                              QueryOptions options) {
  const std::string query = buildQueryString(rows, options);
  if (query.empty()) return std::string(url);
  // Only the text before the fragment is searched for a question mark: /a#x?y with k=v becomes
  // /a?k=v#x?y.
  const std::size_t end = fragmentStart(url);
  const std::string_view sent = url.substr(0, end);
  std::string out(sent);
  out.push_back(sent.find('?') == std::string_view::npos ? '?' : '&');
  out += query;
  out += url.substr(end);
  return out;
}

std::vector<model::KeyValueRow> parseQueryString(std::string_view text) {
  std::vector<model::KeyValueRow> rows;
  if (text.empty()) return rows;
  if (text.front() == '?') text.remove_prefix(1);
  while (!text.empty()) {
    const std::size_t amp = text.find('&');
    // Without an ampersand amp is npos, so substr takes the whole rest and the next line empties
    // text, which ends the loop. In a=b=c&&d the first equals sign splits, giving a with b=c; the
    // empty piece is skipped and d gets a null value.
    const std::string_view piece = text.substr(0, amp);
    text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
    if (piece.empty()) continue;
    model::KeyValueRow row;
    const std::size_t eq = piece.find('=');
    if (eq == std::string_view::npos) {
      row.key = platform::percentDecodeOrKeep(piece, platform::PlusSign::Space);
      row.value = std::nullopt;
    } else {
      row.key = platform::percentDecodeOrKeep(piece.substr(0, eq), platform::PlusSign::Space);
      row.value = platform::percentDecodeOrKeep(piece.substr(eq + 1), platform::PlusSign::Space);
    }
    if (row.key.empty()) continue;
    row.enabled = true;
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string stripQuery(std::string_view url) {
  return std::string(url.substr(0, url.find('?')));
}

std::string queryPart(std::string_view url) {
  const std::size_t question = url.find('?');
  if (question == std::string_view::npos) return {};
  const std::string_view rest = url.substr(question + 1);
  return std::string(rest.substr(0, rest.find('#')));
}

}  // namespace vorlent::transport
