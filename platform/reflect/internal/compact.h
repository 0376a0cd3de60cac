#pragma once
// Compact descriptions: a checked Description written as bytes and read back without YAML and
// without checking, for Content's description cache. An entry names what it was made from (the
// registry's fingerprint, the text hash of its file and of every template file it uses, the
// assets it used with their size and time); Content compares those with what is there now before
// it trusts the entry.
// The bytes are checked as they are read: damaged, truncated or foreign bytes give nothing.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/reflect/internal/description.h"

namespace sd::reflect::internal {

// What a description was made from.
struct CompactKey {
  uint64_t registry = 0;
  std::vector<std::pair<std::string, uint64_t>> files;   // "templates/Desk.yaml" -> text hash
  std::vector<std::pair<std::string, uint64_t>> assets;  // asset path -> its stamp
};

uint64_t HashBytes(std::string_view bytes);
// Changes when a type, field, operation or enum value content can name changes.
uint64_t RegistryFingerprint(const Registry& registry);

std::string WriteCompact(const Description& description, const CompactKey& key,
                         const Registry& registry);
// Splits an entry into its key and its body; false when the bytes are not an intact entry of
// this format. The key decides whether the body is worth reading.
bool OpenCompact(std::string_view bytes, CompactKey& key, std::string_view& body);
// The description in a body, or null when it is damaged or names what this registry lacks
// (the caller has compared the key's registry fingerprint).
std::shared_ptr<const Description> ReadCompact(std::string_view body, const Registry& registry);

}  // namespace sd::reflect::internal
