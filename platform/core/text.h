#pragma once
// Text helpers shared by the log-facing parts of the engine and the game's typed text.

#include <string>
#include <string_view>

namespace sd {

// `text` as a JSON string literal: quotes, backslashes and control characters escaped, other
// bytes (UTF-8 included) as they are.
std::string QuoteJson(std::string_view text);

// Bytes of the UTF-8 character that starts at text[i] (i < size); a stray or cut-off byte counts
// as a character of its own, so malformed text still types to its end rather than stalling.
size_t Utf8CharLength(std::string_view text, size_t i);

}  // namespace sd
