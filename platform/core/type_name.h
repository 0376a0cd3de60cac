#pragma once
// The unqualified name of a C++ type, from the compiler's own spelling of a template argument.
// Used for component type names in logs and as the default registered name.

#include <string_view>

namespace sd {

namespace detail {
template <class T>
constexpr std::string_view RawTypeName() {
  return __PRETTY_FUNCTION__;
}
constexpr std::string_view StripTypeName(std::string_view raw) {
  // "... [with T = ns::Name; std::string_view = ...]"
  const auto start = raw.find("T = ") + 4;
  auto end = raw.find_first_of(";]", start);
  std::string_view name = raw.substr(start, end - start);
  // Drop namespaces, but not inside template arguments.
  size_t depth = 0, cut = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '<') ++depth;
    if (name[i] == '>') --depth;
    if (depth == 0 && name[i] == ':') cut = i + 1;
  }
  return name.substr(cut);
}
}  // namespace detail

template <class T>
constexpr std::string_view TypeName() {
  return detail::StripTypeName(detail::RawTypeName<T>());
}

}  // namespace sd
