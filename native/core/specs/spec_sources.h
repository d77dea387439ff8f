#pragma once

#include <string>
#include <string_view>

#include "common/result.h"
#include "model/response.h"
#include "model/spec_summary.h"
#include "platform/text_buffer.h"
#include "transport/transport.h"

namespace vorlent::specs {

// A document's text with where it came from.
struct SpecText {
  platform::TextBuffer text;
  model::SpecSource source;
};

// File-page links of code-hosting sites as links to the raw file; other URLs unchanged.
std::string rawContentUrl(std::string_view url);

// The user's text for a reply that did not bring a document, or nullopt for a usable one.
std::optional<std::string> fetchFailureMessage(const model::ResponseRecord& reply);

// GETs the URL (after rawContentUrl) and hands back its body; the source keeps the URL as typed.
// Blocks: call off the store thread.
Result<SpecText> fetchSpecFromUrl(transport::Transport& transport, std::string_view url);

// Reads a file chosen by the user; the source carries its absolute path and name.
Result<SpecText> readSpecFile(const std::string& path);

// Pasted text: refused when empty or when it is a cURL command.
Result<SpecText> pastedSpec(std::string_view text);

}  // namespace vorlent::specs
