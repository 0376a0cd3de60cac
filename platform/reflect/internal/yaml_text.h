#pragma once
// YAML text to Value trees, with the limits of scene files applied before the YAML library
// sees the text (its own recursion guard is far deeper than our stack budget).

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/reflect/value.h"

namespace sd::reflect::internal {

inline constexpr size_t kMaxFileBytes = 8u << 20;
inline constexpr int kMaxDepth = 64;

struct TextProblem {
  Mark mark;
  std::string message;
};

// An upper bound of the collection nesting of `text`, found by scanning indentation, sequence
// and key indicators and brackets. Returns the position where it first passes `maxDepth`
// (line 0 when it never does).
Mark ScanDepth(std::string_view text, int maxDepth = kMaxDepth);

// Parses one YAML document into `out`. Rejects anchors, aliases, tags, duplicate and
// non-scalar keys (reported, the rest of the tree is kept). Returns false when the text could
// not be turned into a tree at all.
bool ParseYaml(std::string_view text, Value& out, std::vector<TextProblem>& problems);

}  // namespace sd::reflect::internal
