#pragma once
// Text helpers shared by the log-facing parts of the engine.

#include <string>
#include <string_view>

namespace sd {

// `text` as a JSON string literal: quotes, backslashes and control characters escaped, other
// bytes (UTF-8 included) as they are.
std::string QuoteJson(std::string_view text);

}  // namespace sd
