// Native dialogs. The open dialog is data for the frontend to draw; answers are handed to
// listeners at the next frame's start, like every other service event.

#include <array>

#include "platform/core/log.h"
#include "platform/services/internal/text.h"
#include "platform/services/services.h"

namespace sd {

namespace {

constexpr std::array<std::pair<DialogResult, std::string_view>, 6> kResultNames{{
    {DialogResult::Rated, "rated"},
    {DialogResult::Remind, "remind"},
    {DialogResult::Declined, "declined"},
    {DialogResult::Ok, "ok"},
    {DialogResult::Yes, "yes"},
    {DialogResult::No, "no"},
}};

bool Fits(DialogKind kind, DialogResult result) {
  switch (kind) {
    case DialogKind::RateUs:
      return result == DialogResult::Rated || result == DialogResult::Remind ||
             result == DialogResult::Declined;
    case DialogKind::Message:
      return result == DialogResult::Ok;
    case DialogKind::YesNo:
      return result == DialogResult::Yes || result == DialogResult::No;
  }
  return false;
}

std::string_view KindName(DialogKind kind) {
  switch (kind) {
    case DialogKind::RateUs:
      return "rate-us";
    case DialogKind::Message:
      return "message";
    case DialogKind::YesNo:
      return "yes-no";
  }
  return "?";
}

}  // namespace

std::optional<DialogResult> ParseDialogResult(std::string_view text) {
  for (auto [result, name] : kResultNames) {
    if (name == text) return result;
  }
  return std::nullopt;
}

std::string_view DialogResultName(DialogResult result) {
  for (auto [r, name] : kResultNames) {
    if (r == result) return name;
  }
  return "?";
}

Dialogs::Dialogs(Browser* browser) : browser_(browser) {}

int Dialogs::ShowRateUs(std::string title, std::string message, std::string link) {
  return Open(DialogKind::RateUs, std::move(title), std::move(message), std::move(link));
}

int Dialogs::ShowMessage(std::string title, std::string message) {
  return Open(DialogKind::Message, std::move(title), std::move(message), {});
}

int Dialogs::ShowYesNo(std::string title, std::string message) {
  return Open(DialogKind::YesNo, std::move(title), std::move(message), {});
}

int Dialogs::Open(DialogKind kind, std::string title, std::string message, std::string link) {
  int id = nextId_++;
  // Headless runs have nobody to look at it, so the log is where it shows.
  Log::Info("dialog: {} {} {}", KindName(kind), internal::QuoteForLog(title),
            internal::QuoteForLog(message));
  open_.push_back({id, kind, std::move(title), std::move(message), std::move(link)});
  return id;
}

bool Dialogs::Answer(DialogResult result) {
  if (open_.empty()) {
    Log::Error("dialog: no dialog is open to answer {}", DialogResultName(result));
    return false;
  }
  auto& dialog = open_.front();
  if (!Fits(dialog.kind, result)) {
    Log::Error("dialog: {} is not an answer to a {} dialog", DialogResultName(result),
               KindName(dialog.kind));
    return false;
  }
  answered_.emplace_back(std::move(dialog), result);
  open_.erase(open_.begin());
  return true;
}

void Dialogs::Poll(double) {
  if (answered_.empty()) return;
  auto answered = std::move(answered_);
  answered_.clear();
  for (auto& [dialog, result] : answered) {
    if (result == DialogResult::Rated && browser_ && !dialog.link.empty()) {
      browser_->Open(dialog.link);
    }
    Results.Invoke(dialog, result);
  }
}

}  // namespace sd
