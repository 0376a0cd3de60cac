#pragma once
// The one YAML reader of the engine: text to Value trees, for scenes, templates, assets,
// settings, input scripts and the service files. It applies the limits of content files and
// refuses what content never needs (anchors, aliases, tags, a second document), so every file
// kind gets the same checks and the same `line:column` positions. Called by the reflect
// reader, the asset loaders, the settings and notification services and the script reader.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/reflect/value.h"

namespace sd::reflect {

inline constexpr size_t kMaxFileBytes = 8u << 20;
inline constexpr int kMaxDepth = 64;

struct TextProblem {
  Mark mark;  // line 0 when the problem is the file as a whole
  std::string message;
};

struct YamlOptions {
  // Tags the caller understands (e.g. "!env"); a tagged value gets Value::tag = 1 + its index
  // here. Any other tag is a problem.
  std::span<const std::string_view> tags;
};

// Parses one YAML document into `out`. Anchors, aliases, unknown tags, duplicate and
// non-scalar keys and a second document are reported, and the rest of the tree is kept.
// Returns false when the text could not be turned into a tree at all (not UTF-8, larger than
// kMaxFileBytes, nested deeper than kMaxDepth, or not YAML); the problems say where.
bool ParseYaml(std::string_view text, Value& out, std::vector<TextProblem>& problems,
               const YamlOptions& options = {});

// Typed reads of a value, for the readers of small YAML formats (assets, settings, scripts):
// false when the value is not of that kind. Numbers are plain decimals (no inf or nan), floats
// within the float range; a string is any scalar, and nothing reads as "".
bool ScalarAs(const Value& v, double& out);
bool ScalarAs(const Value& v, float& out);
bool ScalarAs(const Value& v, int64_t& out);
bool ScalarAs(const Value& v, int& out);
bool ScalarAs(const Value& v, bool& out);
bool ScalarAs(const Value& v, std::string& out);
template <class T>
bool ListAs(const Value& v, std::vector<T>& out) {
  if (!v.isList()) return false;
  out.assign(v.list.size(), T{});
  for (size_t i = 0; i < v.list.size(); ++i)
    if (!ScalarAs(v.list[i], out[i])) return false;
  return true;
}

// Where collection nesting first passes `maxDepth` (line 0 when it never does, or when the
// text stops being YAML before it would).
Mark ScanDepth(std::string_view text, int maxDepth = kMaxDepth);

}  // namespace sd::reflect
