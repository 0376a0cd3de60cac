// The build settings file. Every problem is reported with its file and line, and all of them
// at once, so a bad edit is fixed in one go. Unknown keys are errors: a misspelt key would
// otherwise leave a default in place without anyone noticing.

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <set>
#include <type_traits>

#include "platform/reflect/yaml.h"
#include "platform/services/internal/files.h"
#include "platform/services/services.h"

namespace sd {

namespace {

using Node = reflect::Value;

// The tags a setting may carry, in the order of Node::tag.
enum Tag : uint8_t { kNoTag, kEnv, kDataDir, kStr, kNonSpecific };
// Position i here pairs with Tag value i + 1, since zero is kept for no tag: "!env" at index 0 is
// kEnv, which is 1. A tag added to one list goes into the same place in the other.
constexpr std::string_view kTagNames[] = {"!env", "!datadir", "tag:yaml.org,2002:str", "!"};
const reflect::YamlOptions kTags{kTagNames};

// Shared by all sections of one load. The errors vector is borrowed from the result being built,
// so the result has to outlive the context.
struct Context {
  std::string file;
  std::filesystem::path dataDir;
  std::vector<std::string>& errors;

  void Error(reflect::Mark at, const std::string& message) {
    errors.push_back(file + ":" + std::to_string(at.line) + ": " + message);
  }
  void Error(const Node& at, const std::string& message) { Error(at.mark, message); }
};

// Takes an unquoted decimal scalar only, and writes `out` only when it returns true.
template <class T>
bool ParseWhole(const Node& n, T& out) {
  if (!n.isScalar() || n.quoted || n.scalar.empty()) return false;
  // strtoull and strtoll report overflow through errno but never reset it, so a stale value would
  // make a good number fail.
  errno = 0;
  char* end = nullptr;
  if constexpr (std::is_unsigned_v<T>) {
    // strtoull accepts a minus sign and wraps: "-18446744073709551615" would come back as 1.
    if (n.scalar[0] == '-') return false;
    const unsigned long long v = std::strtoull(n.scalar.c_str(), &end, 10);
    // *end is non-zero when text is left over, as in "12abc" or "1.5", and also when there were no
    // digits at all.
    if (errno || *end || v > std::numeric_limits<T>::max()) return false;
    out = T(v);
  } else {
    const long long v = std::strtoll(n.scalar.c_str(), &end, 10);
    // Compared in the wide type before narrowing, so 3000000000 is refused for a 32-bit T and not
    // wrapped into a negative number.
    if (errno || *end || v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max())
      return false;
    out = T(v);
  }
  return true;
}

// One mapping of the file. Each read records its key in seen_, and the destructor reports the keys
// nobody asked for, so everything a section may hold has to be read before it closes, optional
// settings too.
class Section {
 public:
  // An absent or null node is no error here; it simply has no keys to find. Any other node that is
  // not a mapping is reported once, and valid_ then keeps the reads below it quiet.
  Section(Context& ctx, const Node* node, std::string path) : ctx_(ctx), node_(node), path_(path) {
    if (node_ && !node_->isNull() && !node_->isMap()) {
      ctx_.Error(*node_, path_ + " must be a mapping");
      valid_ = false;
    }
  }
  // A copy would run the destructor's check a second time, with its own idea of what was seen.
  // Sections can still be returned and passed by value because they are built in place from
  // temporaries.
  Section(const Section&) = delete;
  ~Section() {
    if (!valid_ || !node_ || !node_->isMap()) return;
    for (size_t i = 0; i < node_->map.size(); ++i) {
      const std::string& key = node_->map[i].first;
      if (!seen_.contains(key)) ctx_.Error(node_->KeyMark(i), "unknown setting " + Name(key));
    }
  }

  // An absent child still gives a section, so callers read from it without checking. Those reads
  // find nothing and report nothing: the single "missing setting" error stands for all that would
  // be under it.
  Section Child(const char* key) {
    const Node* node = Find(key, true);
    return Section(ctx_, node, Name(key), node != nullptr);
  }

  // Leaves `out` as it was when the key is absent or holds a list or mapping.
  void Text(const char* key, std::string& out) {
    const Node* node = Scalar(key, true);
    if (!node) return;
    // Only an untagged null clears the setting; a tagged one goes on to the branch for its tag.
    if (node->isNull() && !node->tag) {
      out.clear();
      return;
    }
    const std::string& value = node->scalar;
    if (node->tag == kEnv) {
      const char* env = std::getenv(value.c_str());
      // An unset variable gives an empty string, the same as one set to nothing, and no error is
      // recorded.
      out = env ? env : "";
    } else if (node->tag == kDataDir) {
      // Joined without a separator, so the value brings its own: "/a.txt" under /srv/data gives
      // /srv/data/a.txt.
      out = ctx_.dataDir.string() + value;
    } else {
      out = value;
    }
  }

  // Secrets never sit in the repository: only an environment variable or nothing.
  void Secret(const char* key, std::string& out) {
    const Node* node = Scalar(key, true);
    if (!node) return;
    if (!node->isNull() && node->tag != kEnv && !node->scalar.empty()) {
      // The message names the key and leaves the value out, so a secret typed into the file is not
      // repeated in the errors.
      ctx_.Error(*node, Name(key) + " must name an environment variable (!env NAME) or be empty");
      return;
    }
    // Text looks the key up again. That adds no second error, as the lookup has just succeeded and
    // seen_ is a set.
    Text(key, out);
  }

  template <class T>
  void Integer(const char* key, T& out, T lo = std::numeric_limits<T>::min(),
               T hi = std::numeric_limits<T>::max()) {
    const Node* node = Scalar(key, true);
    if (!node) return;
    // Parsed into a local first, so a number outside lo..hi leaves the default in `out` untouched.
    T value{};
    if (ParseWhole(*node, value) && value >= lo && value <= hi)
      out = value;
    else
      ctx_.Error(*node, Name(key) + " must be an integer from " + std::to_string(lo) + " to " +
                            std::to_string(hi));
  }

  // With `required` false an absent key keeps the default silently, but a value that is present
  // must still be in range. A NaN fails both comparisons and ends up as an error.
  void Number(const char* key, double& out, double lo, double hi, bool required = true) {
    const Node* node = Scalar(key, required);
    if (!node) return;
    double value = 0;
    if (reflect::ScalarAs(*node, value) && value >= lo && value <= hi)
      out = value;
    else
      ctx_.Error(*node, Name(key) + " must be a number from " + Short(lo) + " to " + Short(hi));
  }

  // A list of mappings, each read by `read`; an empty or absent list reads nothing.
  template <class F>
  void Items(const char* key, F&& read) {
    const Node* node = Find(key, false);
    if (!node || node->isNull()) return;
    if (!node->isList()) {
      ctx_.Error(*node, Name(key) + " must be a list");
      return;
    }
    // Items get paths such as settings.adverts.promotions[0], counted from zero. Each section
    // closes with its own call, so an item's unknown keys are reported before the next item is
    // read.
    for (size_t i = 0; i < node->list.size(); ++i)
      read(Section(ctx_, &node->list[i], Name(key) + "[" + std::to_string(i) + "]"));
  }

  void Flag(const char* key, bool& out, bool required = true) {
    const Node* node = Scalar(key, required);
    if (!node) return;
    if (!reflect::ScalarAs(*node, out)) ctx_.Error(*node, Name(key) + " must be true or false");
  }

 private:
  Section(Context& ctx, const Node* node, std::string path, bool present)
      : Section(ctx, node, std::move(path)) {
    // The delegated constructor may already have cleared valid_, so presence can only narrow it.
    valid_ = valid_ && present;
  }

  // Trims the six decimals of to_string: 0.001000 becomes 0.001, and 3600.000000 becomes "3600."
  // and then 3600. The point stops the trimming, so the zeros of 3600 itself stay.
  static std::string Short(double v) {
    auto s = std::to_string(v);
    s.erase(s.find_last_not_of('0') + 1);
    if (s.ends_with('.')) s.pop_back();
    return s;
  }

  std::string Name(const std::string& key) const { return path_ + "." + key; }

  // The key is recorded before anything can fail, so a setting with a bad value is not reported as
  // unknown as well.
  const Node* Find(const char* key, bool required) {
    seen_.insert(key);
    if (!valid_ || !node_ || !node_->isMap()) return nullptr;
    const Node* node = node_->Find(key);
    if (!node && required) ctx_.Error(*node_, "missing setting " + Name(key));
    return node;
  }

  // Lets null through; what a null means is up to the caller.
  const Node* Scalar(const char* key, bool required) {
    const Node* node = Find(key, required);
    if (!node) return nullptr;
    if (!node->isScalar() && !node->isNull()) {
      ctx_.Error(*node, Name(key) + " must be a single value");
      return nullptr;
    }
    return node;
  }

  // Context and node tree are both borrowed and are used until the destructor has run.
  Context& ctx_;
  const Node* node_;
  std::string path_;
  std::set<std::string> seen_;
  bool valid_ = true;
};

// Takes the section by value, so its unknown keys are reported as soon as this call is over.
void ReadIds(Section s, BuildIds& ids) {
  s.Text("AdmobAOId", ids.AdmobAOId);
  s.Text("AdmobBannerId", ids.AdmobBannerId);
  s.Text("AdmobInterstitialId", ids.AdmobInterstitialId);
  s.Text("AdmobNativeBannerId", ids.AdmobNativeBannerId);
  s.Text("AdmobRVId", ids.AdmobRVId);
  s.Text("AdmobRVInt", ids.AdmobRVInt);
  s.Text("AdmobAppId", ids.AdmobAppId);
  s.Text("propertyID", ids.propertyID);
  s.Text("MoreGamesURL", ids.MoreGamesURL);
  s.Text("AppName", ids.AppName);
  s.Text("Package", ids.Package);
  s.Text("Version", ids.Version);
  s.Integer("Bundle", ids.Bundle);
  s.Secret("KeyPass", ids.KeyPass);
  s.Text("KeyPath", ids.KeyPath);
  s.Text("AdmobBannerId_Amazon", ids.AdmobBannerId_Amazon);
  s.Text("AdmobInterstitialId_Amazon", ids.AdmobInterstitialId_Amazon);
  s.Text("AppID", ids.AppID);
  s.Text("InterstitialZoneID", ids.InterstitialZoneID);
  s.Text("ChartbostApp", ids.ChartbostApp);
  s.Secret("ChartboostSig", ids.ChartboostSig);
  s.Text("AmazonPropertyID", ids.AmazonPropertyID);
  s.Text("AAppName", ids.AAppName);
  s.Text("APackage", ids.APackage);
  s.Text("AVersion", ids.AVersion);
  s.Integer("ABundle", ids.ABundle);
  s.Text("nutralbuild", ids.nutralbuild);
  s.Secret("AKeyPass", ids.AKeyPass);
  s.Text("AKeyPath", ids.AKeyPath);
}

// The three values are optional, though the mapping around them is not, as Child requires it.
// Rates are fractions: 0.25 is accepted, 25 is not.
void ReadKind(Section s, AdKindBehaviour& kind) {
  s.Number("loadSeconds", kind.loadSeconds, 0, 3600, false);
  s.Number("failRate", kind.failRate, 0, 1, false);
  s.Number("showFailRate", kind.showFailRate, 0, 1, false);
}

}  // namespace

// The settings come back even when there are errors, with defaults where reading failed, so
// callers have to look at errors before using them.
SettingsLoad LoadSettings(const std::filesystem::path& file, const std::filesystem::path& dataDir) {
  SettingsLoad result;
  Context ctx{file.string(), dataDir, result.errors};
  auto text = internal::ReadFile(file);
  if (!text) {
    result.errors.push_back(ctx.file + ":0: cannot read the file");
    return result;
  }
  Node root;
  std::vector<reflect::TextProblem> problems;
  const bool parsed = reflect::ParseYaml(*text, root, problems, kTags);
  // Copied out whether or not parsing succeeded; only a failed parse ends the load.
  for (const reflect::TextProblem& p : problems) ctx.Error(p.mark, p.message);
  if (!parsed) return result;
  // Section accepts a null node without an error, so a null root has to be refused here.
  if (!root.isMap()) {
    result.errors.push_back(ctx.file + ":1: the settings must be a mapping");
    return result;
  }

  Settings& s = result.settings;
  // In its own scope: the sections report unknown keys when they close.
  {
    // Closes last, after all its children. Errors therefore come in reading order, not line order,
    // with a section's unknown keys after its other errors.
    Section top(ctx, &root, "settings");
    ReadIds(top.Child("AddIds"), s.ids);
    {
      Section links = top.Child("links");
      links.Text("analyticsEndpoint", s.links.analyticsEndpoint);
      links.Text("playStoreUrl", s.links.playStoreUrl);
      links.Text("amazonStoreUrl", s.links.amazonStoreUrl);
      links.Text("privacyPolicyUrl", s.links.privacyPolicyUrl);
    }
    {
      Section net = top.Child("adNetwork");
      net.Integer("seed", s.adNetwork.seed);
      net.Number("initializeSeconds", s.adNetwork.initializeSeconds, 0, 3600);
      net.Number("closeAfterSeconds", s.adNetwork.closeAfterSeconds, 0, 3600);
      ReadKind(net.Child("banner"), s.adNetwork.banner);
      ReadKind(net.Child("interstitial"), s.adNetwork.interstitial);
      ReadKind(net.Child("rewarded"), s.adNetwork.rewarded);
      ReadKind(net.Child("rewardedInterstitial"), s.adNetwork.rewardedInterstitial);
      ReadKind(net.Child("appOpen"), s.adNetwork.appOpen);
      net.Text("rewardType", s.adNetwork.rewardType);
      net.Number("rewardAmount", s.adNetwork.rewardAmount, 0, 1e9);
      net.Text("paidCurrency", s.adNetwork.paidCurrency);
      net.Integer("paidValueMicros", s.adNetwork.paidValueMicros);
    }
    {
      Section adverts = top.Child("adverts");
      adverts.Flag("rewardedInPlaceOfInterstitial", s.adverts.rewardedInPlaceOfInterstitial);
      // An item with errors is still added, its failed fields left at their defaults.
      adverts.Items("promotions", [&](Section item) {
        PromotionItem p;
        item.Text("picture", p.picture);
        item.Text("link", p.link);
        s.adverts.promotions.push_back(std::move(p));
      });
    }
    {
      Section web = top.Child("web");
      // The requests turn seconds into whole milliseconds, so 0.001 becomes 1. Anything smaller
      // would become 0, which libcurl takes as its default connect timeout and, for the whole
      // transfer, as no limit.
      web.Number("connectTimeoutSeconds", s.web.connectTimeoutSeconds, 0.001, 600);
      web.Number("timeoutSeconds", s.web.timeoutSeconds, 0.001, 3600);
      // At least 1, because a request is refused once the number in flight reaches this limit; 0
      // would refuse them all.
      web.Integer("maxInFlight", s.web.maxInFlight, 1, 1024);
      web.Flag("allowHttp", s.web.allowHttp);
    }
  }
  return result;
}

}  // namespace sd
