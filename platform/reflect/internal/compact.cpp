/*
 * Packs a description into a compact byte string, rebuilds it from one, and computes the hashes
 * that show whether such a string still applies. An entry is a magic, a version and a checksum,
 * followed by the key, a string table and the body. Reading has two steps: the frame and key are
 * opened first, so a caller can turn down a stale entry before paying to decode it. The stream
 * carries no field names, so the encoder and decoder must handle the same items in the same order,
 * and a change to the layout needs a new version number.
 */
#include "platform/reflect/internal/compact.h"

#include <cstring>
#include <unordered_map>

#include "platform/reflect/yaml.h"

namespace sd::reflect::internal {

namespace {

constexpr char kMagic[4] = {'S', 'D', 'D', 'C'};
// Open refuses other versions, and the registry fingerprint includes this number too, so raising
// it retires existing entries.
constexpr uint32_t kVersion = 1;
// Values nest as deep as the files they came from; a little headroom for the entry's own lists.
constexpr int kMaxValueDepth = kMaxDepth + 8;

// Each step can be undone, so two different inputs never mix to the same result. Zero stays zero.
uint64_t Mix(uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ull;
  h ^= h >> 33;
  return h;
}

class Writer {
 public:
  void Byte(uint8_t b) { out_.push_back(char(b)); }
  // Seven bits to a byte, lowest first, with the high bit set while more follow: 300 becomes 0xAC
  // 0x02.
  void Varint(uint64_t v) {
    while (v >= 0x80) {
      Byte(uint8_t(v) | 0x80);
      v >>= 7;
    }
    Byte(uint8_t(v));
  }
  // Folds the sign into the lowest bit so that small negatives stay short: 0, -1, 1, -2 become 0,
  // 1, 2, 3. A parent of -1 thus takes one byte.
  void Signed(int64_t v) { Varint((uint64_t(v) << 1) ^ uint64_t(v >> 63)); }
  // Shifts fix the byte order, lowest first, whatever the machine's own order is.
  void U64(uint64_t v) {
    for (int i = 0; i < 8; ++i) Byte(uint8_t(v >> (8 * i)));
  }
  // Copies the bit pattern, so the value comes back exactly, negative zero included.
  void Float(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    for (int i = 0; i < 4; ++i) Byte(uint8_t(bits >> (8 * i)));
  }
  void Text(std::string_view s) {
    Varint(s.size());
    out_.append(s);
  }
  std::string& bytes() { return out_; }

 private:
  std::string out_;
};

// Reads what Writer wrote. A failure sticks: nothing sets ok_ back, and reads past the end give
// zero, so callers can make a run of reads and check once afterwards. Values read after a failure
// mean nothing.
class Cursor {
 public:
  explicit Cursor(std::string_view in) : in_(in) {}
  bool ok() const { return ok_; }
  bool done() const { return ok_ && at_ == in_.size(); }
  size_t left() const { return in_.size() - at_; }
  void Fail() { ok_ = false; }

  uint8_t Byte() {
    if (at_ >= in_.size()) return Fail(), 0;
    return uint8_t(in_[at_++]);
  }
  // Takes at most ten bytes and fails if the tenth still announces another. Input that ends early
  // stops the loop, because Byte then returns 0, which has no continuation bit.
  uint64_t Varint() {
    uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      const uint8_t b = Byte();
      v |= uint64_t(b & 0x7f) << shift;
      if (!(b & 0x80)) return v;
    }
    return Fail(), 0;
  }
  // Undoes the folding in Writer::Signed: 3 gives 1 ^ -1, which is -2.
  int64_t Signed() {
    const uint64_t v = Varint();
    return int64_t(v >> 1) ^ -int64_t(v & 1);
  }
  int Int() {
    const int64_t v = Signed();
    if (v < INT32_MIN || v > INT32_MAX) return Fail(), 0;
    return int(v);
  }
  // A count of items that take at least one byte each.
  size_t Count() {
    const uint64_t n = Varint();
    // Callers resize containers to this count, so the limit keeps a damaged number from asking for
    // huge memory: with 10 bytes left, a count of 1000 fails and gives 0.
    if (n > left()) return Fail(), 0;
    return size_t(n);
  }
  uint64_t U64() {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= uint64_t(Byte()) << (8 * i);
    return v;
  }
  float Float() {
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits |= uint32_t(Byte()) << (8 * i);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }
  // Returns a view into the input, not a copy, so the input has to outlive it. Count has already
  // made sure that n bytes remain.
  std::string_view Text() {
    const size_t n = Count();
    if (!ok_) return {};
    std::string_view s = in_.substr(at_, n);
    at_ += n;
    return s;
  }
  // Does not move the cursor, so done() stays false if bytes remain here.
  std::string_view Rest() { return in_.substr(at_); }

 private:
  std::string_view in_;
  size_t at_ = 0;
  bool ok_ = true;
};

void WriteKey(Writer& w, const CompactKey& key) {
  w.U64(key.registry);
  w.Varint(key.files.size());
  for (auto& [file, hash] : key.files) {
    w.Text(file);
    w.U64(hash);
  }
  w.Varint(key.assets.size());
  for (auto& [path, stamp] : key.assets) {
    w.Text(path);
    w.U64(stamp);
  }
}

// Reads in the order WriteKey wrote. A failure partway is reported only at the end, with the key
// left partly filled.
bool ReadKey(Cursor& c, CompactKey& key) {
  key.registry = c.U64();
  key.files.resize(c.Count());
  for (auto& [file, hash] : key.files) {
    file = c.Text();
    hash = c.U64();
  }
  key.assets.resize(c.Count());
  for (auto& [path, stamp] : key.assets) {
    path = c.Text();
    stamp = c.U64();
  }
  return c.ok();
}

// Splits an entry into its key and its body, checking the frame around them.
bool Open(std::string_view bytes, CompactKey& key, std::string_view& body) {
  // Magic, a one-byte version and the checksum take 13 bytes and the key's registry hash 8 more,
  // so nothing under 16 can be a whole entry. The size test also has to come first for memcmp to
  // have its four bytes.
  if (bytes.size() < 16 || std::memcmp(bytes.data(), kMagic, 4) != 0) return false;
  Cursor c(bytes.substr(4));
  const uint64_t version = c.Varint();
  const uint64_t sum = c.U64();
  if (!c.ok() || version != kVersion) return false;
  const std::string_view rest = c.Rest();
  // The checksum covers key and body together, so damage to either is normally found before
  // anything is parsed.
  if (HashBytes(rest) != sum) return false;
  Cursor k(rest);
  if (!ReadKey(k, key)) return false;
  // The body is a view into the caller's bytes, which must stay alive until it has been decoded.
  body = k.Rest();
  return true;
}

// ---- writing ----

class Encoder {
 public:
  // A field's address means nothing to another process, so each is mapped to its type and its
  // position there, which is how fields are stored. The registry's field lists must not move while
  // the encoder is in use.
  explicit Encoder(const Registry& registry) {
    for (const auto& type : registry.types())
      for (size_t i = 0; i < type->fields.size(); ++i)
        fieldOwners_[&type->fields[i]] = {type.get(), i};
  }

  // Makes two passes. The first collects the files and values that fields use, so the file section
  // can come before the objects that refer to it by number. Strings are numbered while the body is
  // being written, so the table is complete only at the end; the body therefore gets its own
  // writer and is appended after the table.
  bool Encode(const Description::Data& d, Writer& out) {
    Files(d);
    for (const auto& o : d.objects) {
      for (const FieldValue& f : o.transformFields) Note(f);
      for (const ComponentDesc& c : o.components)
        for (const FieldValue& f : c.fields) Note(f);
    }
    Writer body;
    body.Byte(uint8_t(d.kind));
    body.Varint(Str(d.name));
    body.Varint(Str(d.file));
    body.Varint(files_.size());
    for (const File& f : files_) {
      body.Varint(Str(f.data->name));
      body.Varint(Str(f.data->file));
      body.Varint(f.data->resolved.size());
      for (auto& [path, index] : f.data->resolved) {
        body.Varint(Str(path));
        body.Signed(index);
      }
      body.Varint(f.values.size());
      for (const Value* v : f.values) WriteValue(body, *v);
    }
    body.Varint(d.objects.size());
    for (const ObjectDesc& o : d.objects) {
      body.Varint(Str(o.name));
      body.Varint(Str(o.tag));
      body.Signed(o.layer);
      body.Byte(o.active);
      for (int i = 0; i < 3; ++i) body.Float(o.position[i]);
      for (int i = 0; i < 4; ++i) body.Float(o.rotation[i]);
      for (int i = 0; i < 3; ++i) body.Float(o.scale[i]);
      body.Signed(o.parent);
      body.Varint(o.children.size());
      for (int c : o.children) body.Signed(c);
      body.Varint(o.transformFields.size());
      for (const FieldValue& f : o.transformFields)
        if (!WriteField(body, f)) return false;
      body.Varint(o.components.size());
      for (const ComponentDesc& c : o.components) {
        body.Varint(Str(c.type->name));
        body.Varint(c.fields.size());
        for (const FieldValue& f : c.fields)
          if (!WriteField(body, f)) return false;
      }
    }
    body.Varint(d.roots.size());
    for (int r : d.roots) body.Signed(r);

    out.Varint(strings_.size());
    for (std::string_view s : strings_) out.Text(s);
    out.bytes() += body.bytes();
    return true;
  }

 private:
  // Holds only the values that some field uses, in the order first met. The index gives a value's
  // position from its address.
  struct File {
    const Description::Data* data;
    std::vector<const Value*> values;
    std::unordered_map<const Value*, size_t> index;
  };

  // Claims number 0 for the description's own file, even if no field takes a value from it.
  void Files(const Description::Data& d) {
    fileIndex_[&d] = 0;
    files_.push_back({&d, {}, {}});
  }

  // Values are told apart by address, so one shared by several fields is written once, while equal
  // values at different addresses are each written.
  void Note(const FieldValue& f) {
    auto [it, added] = fileIndex_.try_emplace(f.file, files_.size());
    if (added) files_.push_back({f.file, {}, {}});
    File& file = files_[it->second];
    if (file.index.try_emplace(f.value, file.values.size()).second) file.values.push_back(f.value);
  }

  // Gives each distinct string one number. Only views are kept, so the strings in the description
  // and the registry must outlive the encoder.
  uint32_t Str(std::string_view s) {
    auto [it, added] = stringIndex_.try_emplace(s, uint32_t(strings_.size()));
    if (added) strings_.push_back(s);
    return it->second;
  }

  void WriteValue(Writer& w, const Value& v) {
    // The type fills the low two bits and the quoted flag is bit 2, so a quoted value of type 1
    // gives 5.
    w.Byte(uint8_t(v.type) | (v.quoted ? 4 : 0));
    w.Byte(v.tag);
    w.Varint(uint32_t(v.mark.line));
    w.Varint(uint32_t(v.mark.column));
    switch (v.type) {
      case Value::Type::Null:
        break;
      case Value::Type::Scalar:
        w.Varint(Str(v.scalar));
        break;
      case Value::Type::List:
        w.Varint(v.list.size());
        for (const Value& item : v.list) WriteValue(w, item);
        break;
      case Value::Type::Map:
        w.Varint(v.map.size());
        for (size_t i = 0; i < v.map.size(); ++i) {
          // Keys carry a position of their own, separate from the mark of the value they name.
          const Mark key = v.KeyMark(i);
          w.Varint(Str(v.map[i].first));
          w.Varint(uint32_t(key.line));
          w.Varint(uint32_t(key.column));
          WriteValue(w, v.map[i].second);
        }
        break;
    }
  }

  // Stores type name, field index, file number, base and value index. The at() lookups depend on
  // Note having seen every field first. A false result ends the encoding, and WriteCompact then
  // returns an empty string.
  bool WriteField(Writer& w, const FieldValue& f) {
    auto owner = fieldOwners_.find(f.field);
    if (owner == fieldOwners_.end()) return false;  // a field the registry does not hold
    const File& file = files_[fileIndex_.at(f.file)];
    w.Varint(Str(owner->second.first->name));
    w.Varint(owner->second.second);
    w.Varint(fileIndex_.at(f.file));
    w.Signed(f.base);
    w.Varint(file.index.at(f.value));
    return true;
  }

  std::unordered_map<const FieldInfo*, std::pair<const TypeInfo*, size_t>> fieldOwners_;
  std::unordered_map<const Description::Data*, size_t> fileIndex_;
  std::vector<File> files_;
  std::unordered_map<std::string_view, uint32_t> stringIndex_;
  std::vector<std::string_view> strings_;
};

// ---- reading ----

class Decoder {
 public:
  Decoder(std::string_view body, const Registry& registry) : c_(body), registry_(registry) {}

  // Follows the order of Encode and returns null at the first thing that doesn't fit. Loops that
  // merely stop on a failed cursor are caught by the done() check near the end.
  std::shared_ptr<const Description> Decode() {
    strings_.resize(c_.Count());
    // Views into the body. Everything later refers to these strings by number.
    for (auto& s : strings_) s = c_.Text();
    auto main = std::make_unique<Description::Data>();
    const uint8_t kind = c_.Byte();
    // The range is checked before the cast, so no unlisted kind gets through.
    if (kind > uint8_t(Description::Kind::Template)) return nullptr;
    main->kind = Description::Kind(kind);
    main->name = Str();
    main->file = Str();

    // File 0 is the description's own; the others are the template files its values come from.
    std::vector<std::unique_ptr<Description::Data>> others;
    const size_t fileCount = c_.Count();
    // File 0 is always written, so an entry with no files is refused.
    if (!c_.ok() || fileCount == 0) return nullptr;
    std::vector<Description::Data*> files;
    for (size_t i = 0; i < fileCount && c_.ok(); ++i) {
      Description::Data* d = main.get();
      if (i > 0) {
        others.push_back(std::make_unique<Description::Data>());
        d = others.back().get();
        d->kind = Description::Kind::Template;
      }
      files.push_back(d);
      d->name = Str();
      d->file = Str();
      for (size_t n = c_.Count(); n > 0 && c_.ok(); --n) {
        std::string path(Str());
        d->resolved.emplace(std::move(path), c_.Int());
      }
      // The values live in the root list; it is sized first, so pointers into it stay put.
      d->root.type = Value::Type::List;
      d->root.list.resize(c_.Count());
      for (Value& v : d->root.list)
        if (!ReadValue(v, 0)) return nullptr;
    }

    const size_t objectCount = c_.Count();
    main->objects.resize(objectCount);
    for (size_t i = 0; i < objectCount && c_.ok(); ++i) {
      ObjectDesc& o = main->objects[i];
      o.name = Str();
      o.tag = Str();
      o.layer = c_.Int();
      o.active = c_.Byte() != 0;
      for (int k = 0; k < 3; ++k) o.position[k] = c_.Float();
      for (int k = 0; k < 4; ++k) o.rotation[k] = c_.Float();
      for (int k = 0; k < 3; ++k) o.scale[k] = c_.Float();
      o.parent = c_.Int();
      // Object 3 may have a parent from -1 to 2, with -1 meaning a root. The instantiator depends
      // on this order to find the parent already created.
      if (o.parent < -1 || o.parent >= int(i)) return nullptr;  // parents come first
      o.children.resize(c_.Count());
      for (int& child : o.children) {
        child = c_.Int();
        // A child must come after its parent, so the child lists can't form a loop.
        if (child <= int(i) || size_t(child) >= objectCount) return nullptr;
      }
      o.transformFields.resize(c_.Count());
      for (FieldValue& f : o.transformFields)
        if (!ReadField(f, files)) return nullptr;
      o.components.resize(c_.Count());
      for (ComponentDesc& comp : o.components) {
        comp.type = Type();
        // The instantiator calls create and dereferences componentType without testing them, so a
        // type lacking either is refused here.
        if (!comp.type || comp.type->category != TypeInfo::Category::Component ||
            !comp.type->create || !comp.type->componentType)
          return nullptr;
        comp.fields.resize(c_.Count());
        for (FieldValue& f : comp.fields)
          if (!ReadField(f, files)) return nullptr;
      }
    }
    main->roots.resize(c_.Count());
    for (int& r : main->roots) {
      r = c_.Int();
      if (r < 0 || size_t(r) >= objectCount) return nullptr;
    }
    // Needs both a cursor that never failed and every byte used, so surplus data is refused as
    // well.
    if (!c_.done()) return nullptr;
    // Moving a unique_ptr leaves its target in place, so the file and value pointers already
    // stored in the fields still match.
    for (auto& d : others)
      main->templates.push_back(std::make_shared<const Description>(std::move(d)));
    return std::make_shared<const Description>(std::move(main));
  }

 private:
  std::string_view Str() {
    const uint64_t i = c_.Varint();
    if (i >= strings_.size()) return c_.Fail(), std::string_view();
    return strings_[size_t(i)];
  }

  // Types are named by interned strings: each name is looked up once.
  const TypeInfo* Type() {
    const uint64_t i = c_.Varint();
    if (i >= strings_.size()) return c_.Fail(), nullptr;
    // Sized on first use, because the number of strings is known only once Decode has read the
    // table.
    if (types_.empty()) types_.assign(strings_.size(), nullptr);
    const TypeInfo*& t = types_[size_t(i)];
    if (!t) t = registry_.FindType(strings_[size_t(i)]);
    return t;
  }

  bool ReadValue(Value& v, int depth) {
    // Values nest by recursion, so without this limit a deeply nested entry could exhaust the
    // stack.
    if (depth > kMaxValueDepth) return false;
    const uint8_t head = c_.Byte();
    // Only three bits are in use, so a head above 7 can't have come from the encoder.
    if ((head & 3) > uint8_t(Value::Type::Map) || head > 7) return false;
    v.type = Value::Type(head & 3);
    v.quoted = head & 4;
    v.tag = c_.Byte();
    // Keeping 31 bits means the result always fits an int and is never negative.
    v.mark.line = int(c_.Varint() & 0x7fffffff);
    v.mark.column = int(c_.Varint() & 0x7fffffff);
    switch (v.type) {
      case Value::Type::Null:
        break;
      case Value::Type::Scalar:
        v.scalar = Str();
        break;
      case Value::Type::List:
        v.list.resize(c_.Count());
        for (Value& item : v.list)
          if (!ReadValue(item, depth + 1)) return false;
        break;
      case Value::Type::Map: {
        const size_t n = c_.Count();
        v.map.resize(n);
        // The key marks run parallel to the map, one for each entry at the same index.
        v.keyMarks.resize(n);
        for (size_t i = 0; i < n && c_.ok(); ++i) {
          v.map[i].first = Str();
          v.keyMarks[i].line = int(c_.Varint() & 0x7fffffff);
          v.keyMarks[i].column = int(c_.Varint() & 0x7fffffff);
          if (!ReadValue(v.map[i].second, depth + 1)) return false;
        }
        break;
      }
    }
    return c_.ok();
  }

  bool ReadField(FieldValue& f, const std::vector<Description::Data*>& files) {
    const TypeInfo* owner = Type();
    const uint64_t field = c_.Varint();
    const uint64_t file = c_.Varint();
    f.base = c_.Int();
    const uint64_t value = c_.Varint();
    // The cursor is checked before any index is used, since a failed read gives 0, which could
    // pass for a valid index.
    if (!c_.ok() || !owner || field >= owner->fields.size() || file >= files.size()) return false;
    const Description::Data* d = files[size_t(file)];
    if (value >= d->root.list.size()) return false;
    // Points into the registry, so the registry must outlive the description.
    f.field = &owner->fields[size_t(field)];
    f.file = d;
    f.value = &d->root.list[size_t(value)];
    return true;
  }

  Cursor c_;
  const Registry& registry_;
  std::vector<std::string_view> strings_;
  std::vector<const TypeInfo*> types_;  // by string index
};

}  // namespace

// Four independent lanes over 32-byte blocks, so the multiplications overlap: the file's text is
// hashed on every cached read.
uint64_t HashBytes(std::string_view bytes) {
  // With 45 bytes, one 32-byte block goes through the lanes, one 8-byte word follows, and the last
  // 5 bytes form the tail.
  constexpr uint64_t kP1 = 0x9e3779b185ebca87ull, kP2 = 0xc2b2ae3d27d4eb4full;
  const auto rotl = [](uint64_t x, int r) { return (x << r) | (x >> (64 - r)); };
  const auto read = [&](size_t at) {
    uint64_t v;
    // memcpy allows a read at any alignment. It takes the machine's byte order, so hashes match
    // only between machines that share it.
    std::memcpy(&v, bytes.data() + at, 8);
    return v;
  };
  uint64_t lane[4] = {kP1 + kP2, kP2, 0, 0 - kP1};
  size_t i = 0;
  for (; i + 32 <= bytes.size(); i += 32)
    for (int k = 0; k < 4; ++k) lane[k] = rotl(lane[k] + read(i + 8 * size_t(k)) * kP2, 31) * kP1;
  // Starting from the length separates inputs that differ only in trailing zero bytes, which the
  // zero-filled tail alone would not.
  uint64_t h = bytes.size();
  // The multiplication between lanes makes their order count.
  for (int k = 0; k < 4; ++k) h = (h ^ Mix(lane[k])) * kP1;
  for (; i + 8 <= bytes.size(); i += 8) h = (h ^ Mix(read(i))) * kP1;
  uint64_t tail = 0;
  std::memcpy(&tail, bytes.data() + i, bytes.size() - i);
  return Mix(h ^ Mix(tail ^ 0x2545f4914f6cdd1dull));
}

// Covers what a stored description depends on. Fields are stored by index, so reordering them has
// to change the result as much as renaming them. Text writes each length first, so "ab" then "c"
// differs from "a" then "bc".
uint64_t RegistryFingerprint(const Registry& registry) {
  Writer w;
  w.Varint(kVersion);
  for (const auto& type : registry.types()) {
    w.Text(type->name);
    w.Byte(uint8_t(type->category));
    w.Text(type->base ? type->base->name : "");
    // Only the presence of a create function counts, since its address can differ from run to run.
    w.Byte(type->create != nullptr);
    for (const FieldInfo& f : type->fields) {
      w.Text(f.name);
      w.Text(f.typeName);
      w.Byte(f.state);
      // Values were checked against the enum when the description was read, so a changed list of
      // names or numbers must retire the entry.
      if (const EnumInfo* e = registry.FindEnum(f.typeName)) {
        w.Byte(e->flags);
        for (auto& [name, value] : e->values) {
          w.Text(name);
          w.Signed(value);
        }
      }
    }
    for (const OperationInfo& op : type->operations) {
      w.Text(op.name);
      w.Text(op.argTypeName);
    }
  }
  return HashBytes(w.bytes());
}

// Returns an empty string if the description has problems or uses a field the registry doesn't
// hold; ToCache then writes nothing.
std::string WriteCompact(const Description& description, const CompactKey& key,
                         const Registry& registry) {
  if (!description.ok()) return {};
  Writer payload;
  // The key goes in first, so it can be read without touching the body.
  WriteKey(payload, key);
  Encoder encoder(registry);
  if (!encoder.Encode(description.data(), payload)) return {};
  Writer out;
  for (char ch : kMagic) out.Byte(uint8_t(ch));
  out.Varint(kVersion);
  out.U64(HashBytes(payload.bytes()));
  out.bytes() += payload.bytes();
  // bytes() returns a reference, so without the move the whole entry would be copied.
  return std::move(out.bytes());
}

bool OpenCompact(std::string_view bytes, CompactKey& key, std::string_view& body) {
  return Open(bytes, key, body);
}

// Expects a body from OpenCompact whose key has been matched to this registry. Under a changed
// registry, a stored index could pick a different field of the same type.
std::shared_ptr<const Description> ReadCompact(std::string_view body, const Registry& registry) {
  return Decoder(body, registry).Decode();
}

}  // namespace sd::reflect::internal
