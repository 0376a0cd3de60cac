#include "platform/reflect/record_asset.h"

#include "platform/reflect/codec.h"

namespace sd::reflect::detail {
namespace {

// Reads values inside an asset file: problems go to the file's own lines, and a data asset
// names no objects or templates.
class AssetContext final : public Context {
 public:
  AssetContext(const Registry& registry, std::string path)
      : Context(registry, false), path_(std::move(path)) {}
  Target ResolvePath(std::string_view, Mark mark) override {
    Report(mark, "a data asset cannot refer to scene objects");
    return {};
  }
  bool AssetExists(std::string_view assetPath) const override { return Assets::Exists(assetPath); }
  bool TemplateExists(std::string_view) const override { return false; }
  void Report(Mark mark, const std::string& message) override {
    Assets::ReportProblem(path_, mark.line, mark.column, message);
    ok = false;
  }
  bool ok = true;

 private:
  std::string path_;
};

}  // namespace

bool ReadRecordAsset(const std::string& path, std::type_index type, void* self,
                     const Registry& registry) {
  Value value;
  if (!Assets::LoadYaml(path, value)) return false;
  AssetContext context(registry, path);
  const bool read = ReadRecord(value, type, self, context);
  return read && context.ok;
}

}  // namespace sd::reflect::detail
