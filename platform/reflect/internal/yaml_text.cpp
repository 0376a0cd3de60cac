#include "platform/reflect/internal/yaml_text.h"

#include <fmt/format.h>
#include <yaml.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <unordered_set>

namespace sd::reflect {

namespace {

Mark ToMark(const yaml_mark_t& m) {
  return {int(m.line) + 1, int(m.column) + 1};
}

// The position of byte `offset`, for problems the parser gives as an offset (bad encoding).
// Lines break where the parser breaks them: at CR LF, CR, LF, NEL, LS and PS.
Mark MarkAt(std::string_view text, size_t offset) {
  offset = std::min(offset, text.size());
  Mark m{1, 1};
  for (size_t i = 0; i < offset;) {
    const auto at = [&](size_t k) { return i + k < text.size() ? uint8_t(text[i + k]) : 0; };
    size_t width = 0;
    if (at(0) == '\r')
      width = at(1) == '\n' ? 2 : 1;
    else if (at(0) == '\n')
      width = 1;
    else if (at(0) == 0xC2 && at(1) == 0x85)
      width = 2;
    else if (at(0) == 0xE2 && at(1) == 0x80 && (at(2) == 0xA8 || at(2) == 0xA9))
      width = 3;
    if (width && i + width <= offset) {
      ++m.line;
      m.column = 1;
      i += width;
      continue;
    }
    if ((at(0) & 0xC0) != 0x80) ++m.column;  // columns count characters, not bytes
    ++i;
  }
  return m;
}

// The parser puts the end of a file without a final line break on the line after it; the end
// is where the last line stops.
Mark AtMost(std::string_view text, Mark m) {
  const Mark end = MarkAt(text, text.size());
  if (m.line < end.line || (m.line == end.line && m.column <= end.column)) return m;
  return end;
}

// A byte order mark is not part of the first line: columns there count from after it.
std::string_view WithoutBom(std::string_view text) {
  return text.substr(0, 3) == "\xEF\xBB\xBF" ? text.substr(3) : text;
}

// The parser and its event, released on every path out.
class EventParser {
 public:
  explicit EventParser(std::string_view text) {
    yaml_parser_initialize(&parser_);
    yaml_parser_set_input_string(&parser_, reinterpret_cast<const unsigned char*>(text.data()),
                                 text.size());
    yaml_parser_set_encoding(&parser_, YAML_UTF8_ENCODING);
  }
  ~EventParser() {
    if (haveEvent_) yaml_event_delete(&event_);
    yaml_parser_delete(&parser_);
  }
  EventParser(const EventParser&) = delete;
  EventParser& operator=(const EventParser&) = delete;

  // The next event, or null when the text is not YAML from here on.
  const yaml_event_t* Next() {
    if (haveEvent_) yaml_event_delete(&event_);
    haveEvent_ = yaml_parser_parse(&parser_, &event_) != 0;
    return haveEvent_ ? &event_ : nullptr;
  }

  // What went wrong, in our words where the parser's are obscure.
  TextProblem Error(std::string_view text) const {
    if (parser_.error == YAML_READER_ERROR)
      return {MarkAt(text, parser_.problem_offset), "the file is not UTF-8 text"};
    if (parser_.error == YAML_MEMORY_ERROR) return {{1, 1}, "out of memory while parsing"};
    const std::string problem = parser_.problem ? parser_.problem : "unknown error";
    const std::string context = parser_.context ? parser_.context : "";
    static const std::pair<const char*, const char*> kWords[] = {
        {"did not find expected '-' indicator", "end of sequence not found"},
        {"did not find expected key", "end of map not found"},
        {"did not find expected ',' or ']'", "end of flow sequence not found"},
        {"did not find expected ',' or '}'", "end of flow map not found"},
        {"did not find expected node content", "a value is missing"},
    };
    std::string message = problem;
    for (auto& [theirs, ours] : kWords)
      if (problem == theirs) message = ours;
    if (message == problem && !context.empty()) message += " (" + context + ")";
    return {AtMost(text, ToMark(parser_.problem_mark)), "invalid YAML: " + message};
  }

 private:
  yaml_parser_t parser_;
  yaml_event_t event_;
  bool haveEvent_ = false;
};

bool IsNullText(std::string_view s) {
  return s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL";
}

class TreeBuilder {
 public:
  TreeBuilder(Value& root, std::vector<TextProblem>& problems, const YamlOptions& options)
      : root_(root), problems_(problems), options_(options) {}

  // False when the tree could not be built; the problem is reported.
  bool Run(std::string_view text) {
    EventParser parser(text);
    int documents = 0;
    while (const yaml_event_t* e = parser.Next()) {
      switch (e->type) {
        case YAML_STREAM_END_EVENT:
          return true;
        case YAML_DOCUMENT_START_EVENT:
          // The rest of the file is not read: it would be ignored by every user anyway.
          if (++documents == 2) {
            Report(ToMark(e->start_mark), "a file holds one YAML document");
            return true;
          }
          break;
        case YAML_ALIAS_EVENT: {
          const Mark mark = ToMark(e->start_mark);
          Report(mark, "anchors and aliases are not allowed");
          if (ExpectsKey())
            BadKey(mark);
          else
            Place()->mark = mark;
          break;
        }
        case YAML_SCALAR_EVENT: {
          const auto& s = e->data.scalar;
          const std::string_view chars(reinterpret_cast<const char*>(s.value), s.length);
          const bool plain = s.style == YAML_PLAIN_SCALAR_STYLE;
          const bool null = plain && !s.tag && IsNullText(chars);
          const Mark mark = ToMark(e->start_mark);
          if (ExpectsKey()) {
            Properties(mark, s.anchor, s.tag);
            if (null)
              BadKey(mark);
            else
              Key(chars, mark);
            break;
          }
          Value& v = *Place();
          v.mark = mark;
          if (!null) {
            v.type = Value::Type::Scalar;
            v.scalar.assign(chars);
            v.quoted = !plain;
          }
          v.tag = Properties(mark, s.anchor, s.tag);
          break;
        }
        case YAML_SEQUENCE_START_EVENT:
        case YAML_MAPPING_START_EVENT: {
          const bool list = e->type == YAML_SEQUENCE_START_EVENT;
          const Mark mark = ToMark(e->start_mark);
          const uint8_t tag =
              Properties(mark, list ? e->data.sequence_start.anchor : e->data.mapping_start.anchor,
                         list ? e->data.sequence_start.tag : e->data.mapping_start.tag);
          if (int(stack_.size()) >= kMaxDepth) {
            TooDeep(mark);
            return false;
          }
          Value* v = nullptr;
          if (ExpectsKey()) {
            BadKey(mark);
            v = Scratch();
          } else {
            v = Place();
          }
          v->type = list ? Value::Type::List : Value::Type::Map;
          v->mark = mark;
          v->tag = tag;
          Open(v);
          break;
        }
        case YAML_SEQUENCE_END_EVENT:
        case YAML_MAPPING_END_EVENT:
          Close();
          break;
        default:
          break;
      }
    }
    problems_.push_back(parser.Error(text));
    return false;
  }

 private:
  // An open collection. Its items gather in the buffers of its depth and move into it, in one
  // allocation, when it closes: most collections are small, and growing each one item by item
  // would move every item several times.
  struct Frame {
    Value* value = nullptr;
    bool expectKey = true;
    bool dropValue = false;  // the key was reported; its value is read and dropped
    std::string key;
    Mark keyMark;
    std::unique_ptr<std::unordered_set<std::string>> keys;  // large maps only
  };
  struct Items {
    std::vector<Value> list;
    std::vector<std::pair<std::string, Value>> map;
    std::vector<Mark> keyMarks;
  };

  void Report(Mark mark, std::string message) { problems_.push_back({mark, std::move(message)}); }

  // A file too deep is refused as a whole: what else it holds is not looked at.
  void TooDeep(Mark mark) {
    problems_.resize(first_);
    Report(mark, fmt::format("nesting deeper than {}", kMaxDepth));
  }

  // Reports an anchor and a tag the options do not allow; the tag's number (0: none).
  uint8_t Properties(Mark mark, const yaml_char_t* anchor, const yaml_char_t* tag) {
    if (anchor) Report(mark, "anchors and aliases are not allowed");
    if (!tag) return 0;
    const std::string_view name(reinterpret_cast<const char*>(tag));
    for (size_t i = 0; i < options_.tags.size(); ++i)
      if (options_.tags[i] == name) return uint8_t(i + 1);
    Report(mark, options_.tags.empty() ? std::string("YAML tags are not allowed")
                                       : fmt::format("unknown tag '{}'", name));
    return 0;
  }

  // A value nobody keeps: a second root, a bad key, the value of a reported key.
  Value* Scratch() {
    scratch_.push_back(std::make_unique<Value>());
    return scratch_.back().get();
  }

  bool HasKey(Frame& f, Items& items, std::string_view key) {
    if (f.keys) return f.keys->count(std::string(key)) > 0;
    for (auto& [k, v] : items.map)
      if (k == key) return true;
    return false;
  }

  bool ExpectsKey() const {
    return !stack_.empty() && stack_.back().expectKey && !stack_.back().value->isList();
  }

  // The next key of the open map, kept until its value arrives.
  void Key(std::string_view key, Mark mark) {
    Frame& f = stack_.back();
    f.expectKey = false;
    if (HasKey(f, items_[stack_.size() - 1], key)) {
      Report(mark, "duplicate key '" + std::string(key) + "'");
      f.dropValue = true;
      return;
    }
    f.dropValue = false;
    f.key.assign(key);
    f.keyMark = mark;
  }

  // A key that is not a name: reported, and its value read and dropped.
  void BadKey(Mark mark) {
    Report(mark, "a key must be a plain name");
    stack_.back().expectKey = false;
    stack_.back().dropValue = true;
  }

  // Where the next value goes, built there in place: the root, the open list's next item, or
  // the open map's value for its pending key.
  Value* Place() {
    if (stack_.empty()) {
      if (haveRoot_) return Scratch();
      haveRoot_ = true;
      return &root_;
    }
    Frame& f = stack_.back();
    Items& items = items_[stack_.size() - 1];
    if (f.value->isList()) return &items.list.emplace_back();
    f.expectKey = true;
    if (f.dropValue) {
      f.dropValue = false;
      return Scratch();
    }
    if (!f.keys && items.map.size() >= 16) {
      f.keys = std::make_unique<std::unordered_set<std::string>>();
      for (auto& [k, x] : items.map) f.keys->insert(k);
    }
    if (f.keys) f.keys->insert(f.key);
    items.map.emplace_back(std::move(f.key), Value{});
    items.keyMarks.push_back(f.keyMark);
    return &items.map.back().second;
  }

  void Open(Value* v) {
    Frame frame;
    frame.value = v;
    stack_.push_back(std::move(frame));
    if (items_.size() < stack_.size()) items_.resize(stack_.size());
  }

  void Close() {
    if (stack_.empty()) return;
    Items& items = items_[stack_.size() - 1];
    Value& v = *stack_.back().value;
    if (v.isList()) {
      v.list.assign(std::make_move_iterator(items.list.begin()),
                    std::make_move_iterator(items.list.end()));
      items.list.clear();
    } else {
      v.map.assign(std::make_move_iterator(items.map.begin()),
                   std::make_move_iterator(items.map.end()));
      v.keyMarks = items.keyMarks;
      items.map.clear();
      items.keyMarks.clear();
    }
    stack_.pop_back();
  }

  Value& root_;
  std::vector<TextProblem>& problems_;
  const size_t first_ = problems_.size();
  const YamlOptions& options_;
  std::vector<Frame> stack_;
  std::vector<Items> items_;  // by depth
  std::vector<std::unique_ptr<Value>> scratch_;
  bool haveRoot_ = false;
};

}  // namespace

Mark ScanDepth(std::string_view text, int maxDepth) {
  EventParser parser(WithoutBom(text));
  int depth = 0;
  while (const yaml_event_t* e = parser.Next()) {
    switch (e->type) {
      case YAML_SEQUENCE_START_EVENT:
      case YAML_MAPPING_START_EVENT:
        if (++depth > maxDepth) return ToMark(e->start_mark);
        break;
      case YAML_SEQUENCE_END_EVENT:
      case YAML_MAPPING_END_EVENT:
        --depth;
        break;
      case YAML_STREAM_END_EVENT:
        return {};
      default:
        break;
    }
  }
  return {};
}

bool ScalarAs(const Value& v, double& out) {
  return ParseFloat(v, out);
}

bool ScalarAs(const Value& v, float& out) {
  double d;
  if (!ParseFloat(v, d) || std::abs(d) > double(std::numeric_limits<float>::max())) return false;
  out = float(d);
  return true;
}

bool ScalarAs(const Value& v, int64_t& out) {
  return ParseInt(v, out);
}

bool ScalarAs(const Value& v, int& out) {
  int64_t i;
  if (!ParseInt(v, i) || i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
    return false;
  out = int(i);
  return true;
}

bool ScalarAs(const Value& v, bool& out) {
  return ParseBool(v, out);
}

bool ScalarAs(const Value& v, std::string& out) {
  if (v.isNull()) {
    out.clear();
    return true;
  }
  if (!v.isScalar()) return false;
  out = v.scalar;
  return true;
}

bool ParseYaml(std::string_view text, Value& out, std::vector<TextProblem>& problems,
               const YamlOptions& options) {
  out = Value{};
  if (text.size() > kMaxFileBytes) {
    problems.push_back({{}, "the file is larger than 8 MiB"});
    return false;
  }
  // UTF-16 and UTF-32 text is refused here rather than guessed at from its byte patterns.
  if (text.substr(0, 2) == "\xFE\xFF" || text.substr(0, 2) == "\xFF\xFE") {
    problems.push_back({{1, 1}, "the file is not UTF-8 text"});
    return false;
  }
  const std::string_view body = WithoutBom(text);
  if (const size_t nul = body.find('\0'); nul != std::string_view::npos) {
    problems.push_back({MarkAt(body, nul), "the file is not UTF-8 text"});
    return false;
  }
  return TreeBuilder(out, problems, options).Run(body);
}

}  // namespace sd::reflect
