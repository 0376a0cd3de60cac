// Web requests over libcurl's multi interface. Poll only calls curl_multi_perform, which does
// whatever I/O is ready and returns; name resolution runs on curl's own resolver threads.
// libcurl is loaded when the first request is made: linked, it and the libraries it needs (TLS,
// Kerberos, LDAP and more) cost every start, most of which never fetch anything.

#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <type_traits>
#include <unordered_map>

#include "platform/core/log.h"
#include "platform/services/internal/text.h"
#include "platform/services/services.h"

namespace sd {

// A handle is in `running` from the moment it joins `multi` until Poll finishes it. The shared_ptr
// keeps the request, whose buffers libcurl writes into, alive even if the caller drops its own.
struct WebRequests::Impl {
  WebSettings settings;
  CURLM* multi = nullptr;
  std::unordered_map<CURL*, std::shared_ptr<WebRequest>> running;
};

namespace {

// libcurl aborts the transfer if the returned count differs from what it passed in.
size_t AppendBody(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// The signatures must match curl/curl.h by hand: the pointers are filled by a cast that checks
// nothing.
struct Curl {
  std::string error;  // empty once loaded
  CURLcode (*global_init)(long) = nullptr;
  CURLM* (*multi_init)() = nullptr;
  CURLMcode (*multi_cleanup)(CURLM*) = nullptr;
  CURLMcode (*multi_add_handle)(CURLM*, CURL*) = nullptr;
  CURLMcode (*multi_remove_handle)(CURLM*, CURL*) = nullptr;
  CURLMcode (*multi_perform)(CURLM*, int*) = nullptr;
  CURLMsg* (*multi_info_read)(CURLM*, int*) = nullptr;
  CURL* (*easy_init)() = nullptr;
  void (*easy_cleanup)(CURL*) = nullptr;
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...) = nullptr;
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...) = nullptr;
  const char* (*easy_strerror)(CURLcode) = nullptr;
};

// Loads on the first call and keeps the outcome, so a failed load is not tried again in this
// process. The library is never closed, which keeps the pointers valid.
const Curl& TheCurl() {
  static const Curl curl = [] {
    Curl c;
    // RTLD_NOW makes an unresolved symbol fail here and not in the middle of a request.
    void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
      // dlerror clears its message when read, so it is asked once and the answer kept.
      const char* why = dlerror();
      c.error = std::string("libcurl is not available: ") + (why ? why : "not found");
      return c;
    }
    bool all = true;
    auto get = [&](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
      all = all && fn;
    };
    get(c.global_init, "curl_global_init");
    get(c.multi_init, "curl_multi_init");
    get(c.multi_cleanup, "curl_multi_cleanup");
    get(c.multi_add_handle, "curl_multi_add_handle");
    get(c.multi_remove_handle, "curl_multi_remove_handle");
    get(c.multi_perform, "curl_multi_perform");
    get(c.multi_info_read, "curl_multi_info_read");
    get(c.easy_init, "curl_easy_init");
    get(c.easy_cleanup, "curl_easy_cleanup");
    get(c.easy_setopt, "curl_easy_setopt");
    get(c.easy_getinfo, "curl_easy_getinfo");
    get(c.easy_strerror, "curl_easy_strerror");
    // Has to come before the first call through the table, as any pointer may be null.
    if (!all) {
      c.error = "libcurl lacks a function this program uses";
      return c;
    }
    c.global_init(CURL_GLOBAL_DEFAULT);
    return c;
  }();
  return curl;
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
  impl_->settings = settings;
}

WebRequests::~WebRequests() {
  // Without a queue there are no handles, and leaving early avoids loading libcurl just to shut
  // down.
  if (!impl_->multi) return;
  const Curl& curl = TheCurl();
  for (auto& [easy, request] : impl_->running) {
    // libcurl wants each handle out of the queue before it is freed, and the queue itself freed
    // last.
    curl.multi_remove_handle(impl_->multi, easy);
    curl.easy_cleanup(easy);
  }
  curl.multi_cleanup(impl_->multi);
}

int WebRequests::InFlight() const {
  return static_cast<int>(impl_->running.size());
}

// Never returns null. A request refused here comes back already done, with its error set; a
// started one is filled in by later Poll calls. Redirects are not followed, so a 301 is simply the
// status.
std::shared_ptr<WebRequest> WebRequests::Get(std::string url) {
  auto request = std::make_shared<WebRequest>();
  auto fail = [&](std::string error) {
    request->error_ = std::move(error);
    request->done_ = true;
    return Failed(request, request->error_);
  };
  if (url.find("://") == std::string::npos) url = "https://" + url;
  // Set before the checks, so a refused request can still be logged with its address.
  request->url_ = url;

  std::string why;
  if (!internal::IsSafeUrlText(url, &why)) return fail(why);
  auto schemeEnd = url.find("://");
  std::string scheme = url.substr(0, schemeEnd);
  std::ranges::transform(scheme, scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  auto hostStart = schemeEnd + 3;
  auto hostEnd = url.find_first_of("/?#", hostStart);
  std::string_view host = std::string_view(url).substr(hostStart, hostEnd - hostStart);
  // The last colon starts the port, except when the host ends in a bracket: [::1]:8080 is cut to
  // [::1], while a bare [::1] keeps its colons.
  if (auto colon = host.rfind(':'); colon != std::string_view::npos && !host.ends_with(']')) {
    host = host.substr(0, colon);
  }
  if (host.empty()) return fail("the address has no host");
  if (scheme != "https" && scheme != "http") return fail("only http and https are supported");
  if (scheme == "http" && !impl_->settings.allowHttp && !IsLoopbackHost(host)) {
    return fail("plain http is not allowed; use https");
  }
  // Over the limit a request is refused, not queued for later.
  if (InFlight() >= impl_->settings.maxInFlight) {
    return fail("too many requests in flight (" + std::to_string(impl_->settings.maxInFlight) +
                ")");
  }

  const Curl& curl = TheCurl();
  if (!curl.error.empty()) return fail(curl.error);
  if (!impl_->multi) impl_->multi = curl.multi_init();
  if (!impl_->multi) return fail("could not create the request queue");
  CURL* easy = curl.easy_init();
  if (!easy) return fail("could not create a request");
  curl.easy_setopt(easy, CURLOPT_URL, url.c_str());
  // The option call is variadic and converts nothing, so numbers must be passed as long.
  curl.easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  curl.easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  // Keeps libcurl from using signals, which are unsafe in a program with threads.
  curl.easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl.easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(impl_->settings.connectTimeoutSeconds * 1000));
  curl.easy_setopt(easy, CURLOPT_TIMEOUT_MS,
                   static_cast<long>(impl_->settings.timeoutSeconds * 1000));
  curl.easy_setopt(easy, CURLOPT_WRITEFUNCTION, &AppendBody);
  // libcurl keeps this pointer and the error buffer's, so the request must not move or die while
  // the handle runs. The URL string, by contrast, is copied.
  curl.easy_setopt(easy, CURLOPT_WRITEDATA, &request->body_);
  curl.easy_setopt(easy, CURLOPT_ERRORBUFFER, request->curlError_);
  curl.easy_setopt(easy, CURLOPT_USERAGENT, "schoolday/" SD_VERSION);
  if (curl.multi_add_handle(impl_->multi, easy) != CURLM_OK) {
    // The handle is not in `running` yet, so nothing else would free it.
    curl.easy_cleanup(easy);
    return fail("could not start the request");
  }
  impl_->running.emplace(easy, request);
  return request;
}

// Transfers advance only inside this call, timeouts included, so it has to be called regularly
// while requests are in flight.
void WebRequests::Poll(double) {
  if (impl_->running.empty()) return;
  const Curl& curl = TheCurl();
  int stillRunning = 0;
  curl.multi_perform(impl_->multi, &stillRunning);
  int queued = 0;
  while (CURLMsg* message = curl.multi_info_read(impl_->multi, &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    // Taken out now because the message is no longer valid once the handle is removed from the
    // queue.
    CURL* easy = message->easy_handle;
    CURLcode result = message->data.result;
    auto it = impl_->running.find(easy);
    if (it != impl_->running.end()) {
      auto& request = *it->second;
      // This means the transfer worked, not that the server agreed: a 404 lands here with status_
      // 404 and no error.
      if (result == CURLE_OK) {
        curl.easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &request.status_);
      } else {
        // Network failures are the caller's to judge (analytics ignores them), so no log here.
        request.error_ = request.curlError_[0] ? request.curlError_ : curl.easy_strerror(result);
      }
      // Set before the erase, which may drop the last owner and leave `request` dangling.
      request.done_ = true;
      impl_->running.erase(it);
    }
    curl.multi_remove_handle(impl_->multi, easy);
    curl.easy_cleanup(easy);
  }
}

}  // namespace sd
