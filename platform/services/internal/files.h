#pragma once
// Small file helpers for the service files in the data dir.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sd::internal {

std::optional<std::string> ReadFile(const std::filesystem::path& path);

// Writes a sibling temporary file and renames it over `path`, so a reader never sees half a
// file. Creates missing folders. False with `error` set on failure.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view contents,
                         std::string* error);

}  // namespace sd::internal
