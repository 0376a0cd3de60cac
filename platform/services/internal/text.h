#pragma once
// Text helpers shared by the services.

#include <string>
#include <string_view>

namespace sd::internal {

// A JSON string literal, quotes included; bytes >= 0x80 pass through (UTF-8 stays UTF-8).
std::string JsonQuote(std::string_view text);

// For putting untrusted text in a log line: JSON-quoted, so control characters cannot start
// a fake line.
inline std::string QuoteForLog(std::string_view text) {
  return JsonQuote(text);
}

// False, with a reason, for text that no well-formed address contains raw: whitespace,
// control characters, quotes, backslashes, angle brackets, backticks, non-ASCII bytes.
bool IsSafeUrlText(std::string_view url, std::string* why);

}  // namespace sd::internal
