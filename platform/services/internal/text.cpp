/*
 * Quotes text through the core JSON helper and screens addresses byte by byte, where the first
 * unacceptable byte decides the reason given.
 */
#include "platform/services/internal/text.h"

#include <fmt/format.h>

#include "platform/core/text.h"

namespace sd::internal {

std::string JsonQuote(std::string_view text) {
  return QuoteJson(text);
}

bool IsSafeUrlText(std::string_view url, std::string* why) {
  auto refuse = [&](const char* reason) {
    if (why) *why = reason;
    return false;
  };
  if (url.empty()) return refuse("the address is empty");
  for (char ch : url) {
    // Where char is signed, a byte such as 0xC3 is negative and would be reported as a control
    // character instead of a non-ASCII byte.
    auto c = static_cast<unsigned char>(ch);
    if (c == ' ') return refuse("the address contains a space");
    if (c < 0x20 || c == 0x7f) return refuse("the address contains a control character");
    if (c == '"' || c == '\'' || c == '`') return refuse("the address contains a quote");
    if (c == '\\' || c == '<' || c == '>') return refuse("the address contains a \\, < or >");
    if (c >= 0x80) return refuse("the address contains a byte that is not percent-encoded");
  }
  return true;
}

}  // namespace sd::internal
