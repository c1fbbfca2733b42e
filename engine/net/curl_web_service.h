// The web service on libcurl: one worker thread drives every transfer through a multi handle,
// so no frame ever waits on the network.
#pragma once

#include <memory>

#include "engine/net/web_requests.h"

namespace engine::net {

class CurlWebService final : public WebService {
 public:
  struct Config {
    // Refuse anything but file:// and loopback http(s) (headless runs and tests never reach
    // outside the machine); redirects are then not followed either.
    bool localOnly = false;
  };

  explicit CurlWebService(Config config);
  CurlWebService() : CurlWebService(Config{}) {}
  // Stops the worker; transfers still running are abandoned.
  ~CurlWebService() override;

  void Poll() override;
  int Pending() const override;

 private:
  std::shared_ptr<const WebRequest> Start(std::string url, double timeoutSeconds, std::size_t maxBytes) override;
  struct Worker;
  std::unique_ptr<Worker> worker_;
};

}  // namespace engine::net
