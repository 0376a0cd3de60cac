#include "platform/reflect/internal/yaml_text.h"

#include <fmt/format.h>
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/mark.h>
#include <yaml-cpp/parser.h>

#include <memory>
#include <sstream>
#include <unordered_set>

namespace sd::reflect::internal {

namespace {

// Follows the structure of block and flow YAML closely enough to bound its nesting from above:
// every `- `, `? ` and block key opens at most one collection, every bracket one, and a
// `key: value` pair inside a flow sequence one more (an implicit single-pair map). Quoted
// scalars, block scalars and comments are skipped, since they hold no structure.
class DepthScanner {
 public:
  DepthScanner(std::string_view text, int maxDepth) : text_(text), maxDepth_(maxDepth) {}

  Mark Run() {
    size_t start = 0;
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") start = 3;
    while (start <= text_.size() && !found_.line) {
      size_t end = text_.find_first_of("\r\n", start);
      if (end == std::string_view::npos) end = text_.size();
      ++line_;
      ScanLine(text_.substr(start, end - start));
      if (end == text_.size()) break;
      start = end + (text_.substr(end, 2) == "\r\n" ? 2 : 1);
    }
    return found_;
  }

 private:
  struct Block {
    size_t col;
    char kind;  // 's' sequence, 'm' map
  };
  struct Flow {
    char kind;  // '[' or '{'
    bool implicitMap;
  };

  static bool Space(char c) { return c == ' ' || c == '\t'; }
  static bool EndsToken(std::string_view l, size_t p) { return p >= l.size() || Space(l[p]); }

  int Depth() const {
    int d = int(block_.size());
    for (const Flow& f : flow_) d += 1 + (f.implicitMap ? 1 : 0);
    return d;
  }
  bool Check(size_t col) {
    if (!found_.line && Depth() > maxDepth_) found_ = {line_, int(col) + 1};
    return found_.line != 0;
  }

  void OpenBlock(char kind, size_t col, bool mayContinue) {
    if (mayContinue) {
      // A key at the column of a sequence closes it (the sequence was the previous key's value).
      if (kind == 'm')
        while (!block_.empty() && block_.back().col == col && block_.back().kind == 's')
          block_.pop_back();
      if (!block_.empty() && block_.back().col == col && block_.back().kind == kind) return;
    }
    block_.push_back({col, kind});
    Check(col);
  }

  // Continues a quoted scalar opened with quote_; returns the position after it (or the end of
  // the line, with quote_ still set, when it goes on).
  size_t SkipQuoted(std::string_view l, size_t p) {
    while (p < l.size()) {
      const char c = l[p];
      if (quote_ == '"' && c == '\\') {
        p += 2;
        continue;
      }
      if (c == quote_) {
        if (quote_ == '\'' && p + 1 < l.size() && l[p + 1] == '\'') {
          p += 2;
          continue;
        }
        quote_ = 0;
        return p + 1;
      }
      ++p;
    }
    return l.size();
  }

  void ScanFlow(std::string_view l, size_t p) {
    bool tokenStart = true;
    while (p < l.size() && !found_.line) {
      const char c = l[p];
      if (Space(c)) {
        tokenStart = true;
        ++p;
      } else if (c == '#' && (p == 0 || Space(l[p - 1]))) {
        return;
      } else if (tokenStart && (c == '"' || c == '\'')) {
        quote_ = c;
        p = SkipQuoted(l, p + 1);
        tokenStart = false;
        if (quote_) return;
      } else if (c == '[' || c == '{') {
        flow_.push_back({c, false});
        Check(p);
        ++p;
        tokenStart = true;
      } else if (c == ']' || c == '}') {
        if (!flow_.empty()) flow_.pop_back();
        ++p;
        tokenStart = false;
        if (flow_.empty()) return;  // back in block context; the rest is not structure
      } else if (c == ',') {
        if (!flow_.empty()) flow_.back().implicitMap = false;
        ++p;
        tokenStart = true;
      } else if (c == ':' || (c == '?' && tokenStart)) {
        if (!flow_.empty() && flow_.back().kind == '[' && !flow_.back().implicitMap) {
          flow_.back().implicitMap = true;
          Check(p);
        }
        ++p;
        tokenStart = true;
      } else {
        ++p;
        tokenStart = false;
      }
    }
  }

  // A node in block context starting at p; `keyAllowed` is false for the value after a key.
  void ScanNode(std::string_view l, size_t p, bool keyAllowed) {
    while (p < l.size() && Space(l[p])) ++p;
    // Anchors, tags and aliases before the node.
    while (p < l.size() && (l[p] == '&' || l[p] == '!' || l[p] == '*')) {
      while (p < l.size() && !Space(l[p])) ++p;
      while (p < l.size() && Space(l[p])) ++p;
    }
    if (p >= l.size() || l[p] == '#') return;
    const char c = l[p];
    if (c == '[' || c == '{') return ScanFlow(l, p);
    if (c == '|' || c == '>') {
      blockScalarOver_ = block_.empty() ? -1 : int(block_.back().col);
      return;
    }
    size_t q = p;
    if (c == '"' || c == '\'') {
      quote_ = c;
      q = SkipQuoted(l, p + 1);
      if (quote_) return;
    }
    for (; q < l.size(); ++q) {
      if (l[q] == '#' && q > 0 && Space(l[q - 1])) return;
      if (l[q] == ':' && EndsToken(l, q + 1)) break;
    }
    if (q >= l.size() || !keyAllowed) return;
    OpenBlock('m', p, true);
    ScanNode(l, q + 1, false);
  }

  void ScanLine(std::string_view l) {
    size_t p = 0;
    if (quote_) {
      p = SkipQuoted(l, 0);
      if (!quote_ && !flow_.empty()) ScanFlow(l, p);
      return;
    }
    size_t indent = 0;
    while (indent < l.size() && l[indent] == ' ') ++indent;
    if (blockScalarOver_ >= -1) {
      if (indent == l.size() || int(indent) > blockScalarOver_) return;
      blockScalarOver_ = -2;
    }
    if (!flow_.empty()) return ScanFlow(l, 0);
    p = indent;
    while (p < l.size() && Space(l[p])) ++p;
    if (p >= l.size() || l[p] == '#') return;
    if (p == 0 && (l.substr(0, 3) == "---" || l.substr(0, 3) == "...") && EndsToken(l, 3)) {
      block_.clear();
      return ScanNode(l, 3, false);
    }
    if (p == 0 && l[0] == '%') return;
    while (!block_.empty() && block_.back().col > p) block_.pop_back();
    bool first = true;
    while (p < l.size() && (l[p] == '-' || l[p] == '?') && EndsToken(l, p + 1)) {
      OpenBlock(l[p] == '-' ? 's' : 'm', p, first);
      if (found_.line) return;
      first = false;
      ++p;
      while (p < l.size() && Space(l[p])) ++p;
    }
    ScanNode(l, p, true);
  }

  std::string_view text_;
  int maxDepth_;
  int line_ = 0;
  Mark found_;
  std::vector<Block> block_;
  std::vector<Flow> flow_;
  char quote_ = 0;
  int blockScalarOver_ = -2;  // >= -1: lines indented more than this belong to a block scalar
};

Mark ToMark(const YAML::Mark& m) {
  if (m.is_null() || m.line < 0) return {};
  return {m.line + 1, m.column + 1};
}

class TreeBuilder final : public YAML::EventHandler {
 public:
  TreeBuilder(Value& root, std::vector<TextProblem>& problems) : root_(root), problems_(problems) {}

  void OnDocumentStart(const YAML::Mark& m) override {
    if (++documents_ == 2) Report(ToMark(m), "a file holds one YAML document");
  }
  void OnDocumentEnd() override {}
  void OnNull(const YAML::Mark& m, YAML::anchor_t anchor) override {
    Value v;
    v.mark = ToMark(m);
    Properties(v.mark, "?", anchor);
    Add(std::move(v), false);
  }
  void OnAlias(const YAML::Mark& m, YAML::anchor_t) override {
    Value v;
    v.mark = ToMark(m);
    Report(v.mark, "anchors and aliases are not allowed");
    Add(std::move(v), false);
  }
  void OnScalar(const YAML::Mark& m, const std::string& tag, YAML::anchor_t anchor,
                const std::string& text) override {
    // The parser tags plain scalars "?" and quoted ones "!".
    Value v = Value::Scalar(text, tag != "?");
    v.mark = ToMark(m);
    Properties(v.mark, tag == "!" ? "?" : tag, anchor);
    Add(std::move(v), false);
  }
  void OnSequenceStart(const YAML::Mark& m, const std::string& tag, YAML::anchor_t anchor,
                       YAML::EmitterStyle::value) override {
    Value v;
    v.type = Value::Type::List;
    v.mark = ToMark(m);
    Properties(v.mark, tag, anchor);
    Add(std::move(v), true);
  }
  void OnSequenceEnd() override { Close(); }
  void OnMapStart(const YAML::Mark& m, const std::string& tag, YAML::anchor_t anchor,
                  YAML::EmitterStyle::value) override {
    Value v;
    v.type = Value::Type::Map;
    v.mark = ToMark(m);
    Properties(v.mark, tag, anchor);
    Add(std::move(v), true);
  }
  void OnMapEnd() override { Close(); }

 private:
  struct Frame {
    Value* value = nullptr;
    bool expectKey = true;
    bool dropValue = false;  // the key was reported; its value is read and dropped
    std::string key;
    Mark keyMark;
    std::unique_ptr<std::unordered_set<std::string>> keys;  // large maps only
  };

  void Report(Mark mark, std::string message) { problems_.push_back({mark, std::move(message)}); }

  void Properties(Mark mark, const std::string& tag, YAML::anchor_t anchor) {
    if (anchor != YAML::NullAnchor) Report(mark, "anchors and aliases are not allowed");
    if (!tag.empty() && tag != "?") Report(mark, "YAML tags are not allowed");
  }

  Value* Scratch(Value&& v) {
    scratch_.push_back(std::make_unique<Value>(std::move(v)));
    return scratch_.back().get();
  }

  bool HasKey(Frame& f, const std::string& key) {
    if (f.keys) return f.keys->count(key) > 0;
    for (auto& [k, v] : f.value->map)
      if (k == key) return true;
    return false;
  }

  void Add(Value&& v, bool opens) {
    Value* placed = nullptr;
    if (stack_.empty()) {
      if (haveRoot_) {
        placed = Scratch(std::move(v));
      } else {
        root_ = std::move(v);
        placed = &root_;
        haveRoot_ = true;
      }
    } else if (Frame& f = stack_.back(); f.value->isList()) {
      f.value->list.push_back(std::move(v));
      placed = &f.value->list.back();
    } else if (f.expectKey) {
      f.expectKey = false;
      f.dropValue = true;
      if (!v.isScalar()) {
        Report(v.mark, "a key must be a plain name");
      } else if (HasKey(f, v.scalar)) {
        Report(v.mark, "duplicate key '" + v.scalar + "'");
      } else {
        f.dropValue = false;
        f.key = std::move(v.scalar);
        f.keyMark = v.mark;
      }
      if (!opens) return;
      placed = Scratch(std::move(v));
    } else {
      f.expectKey = true;
      if (f.dropValue) {
        f.dropValue = false;
        placed = Scratch(std::move(v));
      } else {
        if (!f.keys && f.value->map.size() >= 16) {
          f.keys = std::make_unique<std::unordered_set<std::string>>();
          for (auto& [k, x] : f.value->map) f.keys->insert(k);
        }
        if (f.keys) f.keys->insert(f.key);
        f.value->map.emplace_back(std::move(f.key), std::move(v));
        f.value->keyMarks.push_back(f.keyMark);
        placed = &f.value->map.back().second;
      }
    }
    if (!opens) return;
    Frame frame;
    frame.value = placed;
    stack_.push_back(std::move(frame));
    if (int(stack_.size()) > kMaxDepth && !depthReported_) {
      depthReported_ = true;
      Report(placed->mark, fmt::format("nesting deeper than {}", kMaxDepth));
    }
  }

  void Close() {
    if (!stack_.empty()) stack_.pop_back();
  }

  Value& root_;
  std::vector<TextProblem>& problems_;
  std::vector<Frame> stack_;
  std::vector<std::unique_ptr<Value>> scratch_;
  int documents_ = 0;
  bool haveRoot_ = false;
  bool depthReported_ = false;
};

}  // namespace

Mark ScanDepth(std::string_view text, int maxDepth) {
  return DepthScanner(text, maxDepth).Run();
}

bool ParseYaml(std::string_view text, Value& out, std::vector<TextProblem>& problems) {
  out = Value{};
  if (text.size() > kMaxFileBytes) {
    problems.push_back({{}, "the file is larger than 8 MiB"});
    return false;
  }
  // The parser guesses UTF-16 and UTF-32 from byte patterns; the depth scan reads UTF-8 only.
  if (text.find('\0') != std::string_view::npos || text.substr(0, 2) == "\xFE\xFF" ||
      text.substr(0, 2) == "\xFF\xFE") {
    problems.push_back({{1, 1}, "the file is not UTF-8 text"});
    return false;
  }
  if (Mark deep = ScanDepth(text); deep.line) {
    problems.push_back({deep, fmt::format("nesting deeper than {}", kMaxDepth)});
    return false;
  }
  std::istringstream in{std::string(text)};
  try {
    YAML::Parser parser(in);
    TreeBuilder builder(out, problems);
    if (parser.HandleNextDocument(builder)) parser.HandleNextDocument(builder);
  } catch (const YAML::Exception& e) {
    Mark mark = ToMark(e.mark);
    if (!mark.line) mark = {1, 1};
    problems.push_back({mark, "invalid YAML: " + e.msg});
    return false;
  }
  return true;
}

}  // namespace sd::reflect::internal
