// A scripted web service for tests: answers come from a table of URLs, are handed over by Poll
// like the real service's (a body past the request's cap fails as it would), and every
// requested URL is recorded.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/net/web_requests.h"

namespace engine::net {

class FakeWebService final : public WebService {
 public:
  // The answer for a URL; a URL with none fails like an unreachable host, except file:// URLs,
  // which are read from the disk as the real service would.
  void Serve(std::string url, WebResponse response) { answers_[std::move(url)] = std::move(response); }
  void ServeBody(std::string url, std::string body);
  // While held, Poll hands nothing over (a slow network).
  void Hold(bool held) { held_ = held; }

  void Poll() override;
  int Pending() const override { return int(pending_.size()); }

  const std::vector<std::string>& Requested() const { return requested_; }
  void ClearRequested() { requested_.clear(); }

 private:
  std::shared_ptr<const WebRequest> Start(std::string url, double timeoutSeconds, std::size_t maxBytes) override;
  std::map<std::string, WebResponse> answers_;
  struct Waiting {
    std::shared_ptr<WebRequest> request;
    std::size_t maxBytes;
  };
  std::vector<Waiting> pending_;
  std::vector<std::string> requested_;
  bool held_ = false;
};

}  // namespace engine::net
