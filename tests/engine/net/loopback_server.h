// A small HTTP server on 127.0.0.1 (any free port) for tests of web requests: fixed bodies by
// path, files of a folder, a slow path, and a count of the requests each path got. Every other
// path answers 404. Stops when destroyed.
#pragma once

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

namespace testing_net {

class LoopbackServer {
 public:
  LoopbackServer() {
    server_.Get(R"(/.*)", [this](const httplib::Request& request, httplib::Response& response) {
      Answer(request.path, response);
    });
    // One request per connection: a kept-alive connection would hold a server thread idle.
    server_.set_keep_alive_max_count(1);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~LoopbackServer() {
    server_.stop();
    thread_.join();
  }

  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  void Serve(const std::string& path, std::string body, std::string type = "application/octet-stream") {
    std::lock_guard lock(mutex_);
    bodies_[path] = {std::move(body), std::move(type)};
  }
  // Every file directly in `folder` as "/" + its name.
  void ServeFolder(const std::filesystem::path& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      Serve("/" + entry.path().filename().string(), bytes.str());
    }
  }
  // The path answers after this long (bounded by the test's own timeout).
  void Delay(const std::string& path, std::chrono::milliseconds delay) {
    std::lock_guard lock(mutex_);
    delays_[path] = delay;
  }
  // The most requests that were being answered at the same moment.
  int MostAtOnce() const {
    std::lock_guard lock(mutex_);
    return mostAtOnce_;
  }
  int Hits(const std::string& path) const {
    std::lock_guard lock(mutex_);
    const auto it = hits_.find(path);
    return it == hits_.end() ? 0 : it->second;
  }

 private:
  void Answer(const std::string& path, httplib::Response& response) {
    std::chrono::milliseconds delay{0};
    std::pair<std::string, std::string> body;
    bool found = false;
    {
      std::lock_guard lock(mutex_);
      ++hits_[path];
      mostAtOnce_ = std::max(mostAtOnce_, ++atOnce_);
      if (auto it = delays_.find(path); it != delays_.end()) delay = it->second;
      if (auto it = bodies_.find(path); it != bodies_.end()) {
        body = it->second;
        found = true;
      }
    }
    if (delay.count() > 0) std::this_thread::sleep_for(delay);
    {
      std::lock_guard lock(mutex_);
      --atOnce_;
    }
    if (!found) {
      response.status = 404;
      response.set_content("not here", "text/plain");
      return;
    }
    response.set_content(body.first, body.second.c_str());
  }

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::map<std::string, std::pair<std::string, std::string>> bodies_;
  std::map<std::string, std::chrono::milliseconds> delays_;
  std::map<std::string, int> hits_;
  int atOnce_ = 0;
  int mostAtOnce_ = 0;
};

}  // namespace testing_net
