// Local notifications. There is no system notification centre behind this on the desktop:
// the pending list is the state, kept in the data dir so a later launch can see and cancel it.

#include <yaml-cpp/yaml.h>

#include <chrono>

#include "platform/core/log.h"
#include "platform/services/internal/files.h"
#include "platform/services/services.h"

namespace sd {

namespace {

std::int64_t UnixNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

Notifications::Notifications(const std::filesystem::path& dataDir,
                             std::optional<std::string> openedWith)
    : path_(dataDir / "notifications.yaml"), openedWith_(std::move(openedWith)) {
  auto text = internal::ReadFile(path_);
  if (!text) return;
  try {
    auto root = YAML::Load(*text);
    nextId_ = std::max(1, root["nextId"].as<int>(1));
    auto now = UnixNow();
    for (const auto& node : root["pending"]) {
      PendingNotification p;
      p.id = node["id"].as<int>();
      p.title = node["title"].as<std::string>("");
      p.text = node["text"].as<std::string>("");
      p.customData = node["customData"].as<std::string>("");
      p.fireAtUnixSeconds = node["fireAt"].as<std::int64_t>();
      // One whose time passed while the app was closed has been delivered by now.
      nextId_ = std::max(nextId_, p.id + 1);
      if (p.fireAtUnixSeconds > now) pending_.push_back(std::move(p));
    }
  } catch (const YAML::Exception& e) {
    Log::Error("notifications: {} is unreadable and was ignored: {}", path_.string(), e.what());
    pending_.clear();
  }
}

void Notifications::Initialize(bool cancelPending) {
  if (cancelPending) CancelAll();
}

int Notifications::Schedule(const LocalNotification& notification) {
  PendingNotification p;
  p.id = nextId_++;
  p.title = notification.title;
  p.text = notification.text;
  p.customData = notification.customData;
  p.fireAtUnixSeconds = UnixNow() + static_cast<std::int64_t>(notification.delaySeconds);
  pending_.push_back(p);
  Save();
  return p.id;
}

void Notifications::CancelAll() {
  if (pending_.empty() && !std::filesystem::exists(path_)) return;
  pending_.clear();
  Save();
}

void Notifications::Save() {
  YAML::Emitter out;
  out << YAML::BeginMap << YAML::Key << "nextId" << YAML::Value << nextId_;
  out << YAML::Key << "pending" << YAML::Value << YAML::BeginSeq;
  for (const auto& p : pending_) {
    out << YAML::BeginMap;
    out << YAML::Key << "id" << YAML::Value << p.id;
    out << YAML::Key << "title" << YAML::Value << YAML::DoubleQuoted << p.title;
    out << YAML::Key << "text" << YAML::Value << YAML::DoubleQuoted << p.text;
    out << YAML::Key << "customData" << YAML::Value << YAML::DoubleQuoted << p.customData;
    out << YAML::Key << "fireAt" << YAML::Value << p.fireAtUnixSeconds;
    out << YAML::EndMap;
  }
  out << YAML::EndSeq << YAML::EndMap;
  std::string contents = out.c_str();
  contents += '\n';
  std::string error;
  if (!internal::WriteFileAtomically(path_, contents, &error)) {
    Log::Error("notifications: cannot save: {}", error);
  }
}

}  // namespace sd
