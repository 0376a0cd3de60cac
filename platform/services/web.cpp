// Web requests over libcurl's multi interface. Poll only calls curl_multi_perform, which does
// whatever I/O is ready and returns; name resolution runs on curl's own resolver threads.

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <unordered_map>

#include "platform/core/log.h"
#include "platform/services/internal/text.h"
#include "platform/services/services.h"

namespace sd {

struct WebRequests::Impl {
  WebSettings settings;
  CURLM* multi = nullptr;
  std::unordered_map<CURL*, std::shared_ptr<WebRequest>> running;
};

namespace {

size_t AppendBody(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

bool IsLoopbackHost(std::string_view host) {
  return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

std::shared_ptr<WebRequest> Failed(std::shared_ptr<WebRequest> request, std::string error) {
  Log::Warning("web: GET {} failed: {}", internal::QuoteForLog(request->Url()), error);
  return request;
}

}  // namespace

WebRequests::WebRequests(const WebSettings& settings) : impl_(std::make_unique<Impl>()) {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  impl_->settings = settings;
  impl_->multi = curl_multi_init();
}

WebRequests::~WebRequests() {
  for (auto& [easy, request] : impl_->running) {
    curl_multi_remove_handle(impl_->multi, easy);
    curl_easy_cleanup(easy);
  }
  curl_multi_cleanup(impl_->multi);
}

int WebRequests::InFlight() const {
  return static_cast<int>(impl_->running.size());
}

std::shared_ptr<WebRequest> WebRequests::Get(std::string url) {
  auto request = std::make_shared<WebRequest>();
  auto fail = [&](std::string error) {
    request->error_ = std::move(error);
    request->done_ = true;
    return Failed(request, request->error_);
  };
  if (url.find("://") == std::string::npos) url = "https://" + url;
  request->url_ = url;

  std::string why;
  if (!internal::IsSafeUrlText(url, &why)) return fail(why);
  auto schemeEnd = url.find("://");
  std::string scheme = url.substr(0, schemeEnd);
  std::ranges::transform(scheme, scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  auto hostStart = schemeEnd + 3;
  auto hostEnd = url.find_first_of("/?#", hostStart);
  std::string_view host = std::string_view(url).substr(hostStart, hostEnd - hostStart);
  if (auto colon = host.rfind(':'); colon != std::string_view::npos && !host.ends_with(']')) {
    host = host.substr(0, colon);
  }
  if (host.empty()) return fail("the address has no host");
  if (scheme != "https" && scheme != "http") return fail("only http and https are supported");
  if (scheme == "http" && !impl_->settings.allowHttp && !IsLoopbackHost(host)) {
    return fail("plain http is not allowed; use https");
  }
  if (InFlight() >= impl_->settings.maxInFlight) {
    return fail("too many requests in flight (" + std::to_string(impl_->settings.maxInFlight) +
                ")");
  }

  CURL* easy = curl_easy_init();
  if (!easy) return fail("could not create a request");
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(impl_->settings.connectTimeoutSeconds * 1000));
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS,
                   static_cast<long>(impl_->settings.timeoutSeconds * 1000));
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &AppendBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &request->body_);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, request->curlError_);
  curl_easy_setopt(easy, CURLOPT_USERAGENT, "schoolday/" SD_VERSION);
  if (curl_multi_add_handle(impl_->multi, easy) != CURLM_OK) {
    curl_easy_cleanup(easy);
    return fail("could not start the request");
  }
  impl_->running.emplace(easy, request);
  return request;
}

void WebRequests::Poll(double) {
  if (impl_->running.empty()) return;
  int stillRunning = 0;
  curl_multi_perform(impl_->multi, &stillRunning);
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(impl_->multi, &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    CURL* easy = message->easy_handle;
    CURLcode result = message->data.result;
    auto it = impl_->running.find(easy);
    if (it != impl_->running.end()) {
      auto& request = *it->second;
      if (result == CURLE_OK) {
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &request.status_);
      } else {
        // Network failures are the caller's to judge (analytics ignores them), so no log here.
        request.error_ = request.curlError_[0] ? request.curlError_ : curl_easy_strerror(result);
      }
      request.done_ = true;
      impl_->running.erase(it);
    }
    curl_multi_remove_handle(impl_->multi, easy);
    curl_easy_cleanup(easy);
  }
}

}  // namespace sd
