#pragma once
// Text helpers only the detectors need (trimming and case are the platform's). Values come from
// servers, files and users, so every helper accepts any bytes.
#include <string>
#include <string_view>
#include <vector>

namespace vorlent::secrets {

// The text cut into characters: one entry per UTF-8 sequence, an ill-formed byte run counting
// as one character, so cutting at a character never splits a sequence.
std::vector<std::string_view> characters(std::string_view text);

// Two opening braces, one or more characters other than "}", two closing braces and nothing
// else (after trimming).
bool isVariableReference(std::string_view value);

}  // namespace vorlent::secrets
