// Web requests: GET over http, https and file:// URLs, answered on the main thread.
//
//   std::shared_ptr<const engine::net::WebRequest> request = web->Get(url);
//   co_await engine::WaitUntil([request] { return request->Done(); });
//   if (request->Response().ok) Use(request->Response().body);
//
// A request runs off the main thread; its answer is handed over only by Poll, which the frame
// loop calls on the main thread once a frame (before the scene's frame), so game code never sees
// a request change under it. A request whose handle is dropped is still finished, unseen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace engine::net {

struct WebResponse {
  // The transfer completed and, for http(s), the status was below 400 (a 404 page is a failure).
  bool ok = false;
  long status = 0;    // the HTTP status; 0 for file:// and for transfers that never got one
  std::string error;  // why it failed, for the log; empty when ok
  std::string body;   // the bytes received (also the error page of a failed http request)
};

class WebRequest {
 public:
  explicit WebRequest(std::string url) : url_(std::move(url)) {}
  const std::string& Url() const { return url_; }
  bool Done() const { return done_; }
  // Meaningful once Done.
  const WebResponse& Response() const { return response_; }

 private:
  friend class WebService;
  std::string url_;
  bool done_ = false;
  WebResponse response_;
};

class WebService {
 public:
  static constexpr double kDefaultTimeoutSeconds = 20;
  // A body larger than a request's cap is a failed request with no body: the transfer stops as
  // soon as the size is known (announced or passed), so a huge answer costs neither the memory
  // nor the time. Callers that know what they fetch ask for less.
  static constexpr std::size_t kDefaultMaxBytes = 16u << 20;

  virtual ~WebService() = default;
  WebService() = default;
  WebService(const WebService&) = delete;
  WebService& operator=(const WebService&) = delete;

  // Starts a GET. The whole transfer, connecting included, must finish within the timeout, and
  // the body must not pass maxBytes.
  std::shared_ptr<const WebRequest> Get(std::string url, double timeoutSeconds = kDefaultTimeoutSeconds,
                                        std::size_t maxBytes = kDefaultMaxBytes) {
    return Start(std::move(url), timeoutSeconds, maxBytes);
  }
  // Hands the requests that finished since the last call their answers. Main thread only.
  virtual void Poll() = 0;
  // Requests started and not yet handed their answer.
  virtual int Pending() const = 0;

 protected:
  virtual std::shared_ptr<const WebRequest> Start(std::string url, double timeoutSeconds, std::size_t maxBytes) = 0;
  // The error of a request whose body passed its cap.
  static std::string BodyTooLarge(std::size_t maxBytes) {
    return "the body is larger than " + std::to_string(maxBytes) + " bytes";
  }
  static void Finish(WebRequest& request, WebResponse response) {
    request.response_ = std::move(response);
    request.done_ = true;
  }
};

// "http", "https" or "file" in any case, before "://"; the lower-case scheme, or empty.
std::string SchemeOf(std::string_view url);
// Whether a URL names this machine: file:// or an http(s) URL whose host is localhost or in
// 127.0.0.0/8 or [::1].
bool IsLocalUrl(std::string_view url);
// A file:// URL for an absolute path (every byte outside the unreserved set and '/' escaped).
std::string FileUrl(std::string_view absolutePath);

}  // namespace engine::net
