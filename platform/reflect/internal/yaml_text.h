#pragma once
// The YAML reader under the reflect module's own names (see platform/reflect/yaml.h).

#include "platform/reflect/yaml.h"

namespace sd::reflect::internal {

using reflect::kMaxDepth;
using reflect::kMaxFileBytes;
using reflect::ParseYaml;
using reflect::ScanDepth;
using reflect::TextProblem;

}  // namespace sd::reflect::internal
