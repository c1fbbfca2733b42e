#include "engine/net/fake_web_service.h"

#include <fstream>
#include <sstream>

namespace engine::net {
namespace {

// The path of a file:// URL made by FileUrl (percent escapes undone).
std::string PathOf(const std::string& url) {
  std::string path;
  for (std::size_t i = std::string("file://").size(); i < url.size(); ++i) {
    if (url[i] == '%' && i + 2 < url.size()) {
      path += char(std::stoi(url.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      path += url[i];
    }
  }
  return path;
}

WebResponse ReadFile(const std::string& url) {
  WebResponse response;
  std::ifstream in(PathOf(url), std::ios::binary);
  if (!in) {
    response.error = "Couldn't open file";
    return response;
  }
  std::stringstream bytes;
  bytes << in.rdbuf();
  response.ok = true;
  response.body = bytes.str();
  return response;
}

}  // namespace

void FakeWebService::ServeBody(std::string url, std::string body) {
  WebResponse response;
  response.ok = true;
  response.status = SchemeOf(url) == "file" ? 0 : 200;
  response.body = std::move(body);
  Serve(std::move(url), std::move(response));
}

std::shared_ptr<const WebRequest> FakeWebService::Start(std::string url, double, std::size_t maxBytes) {
  requested_.push_back(url);
  auto request = std::make_shared<WebRequest>(std::move(url));
  pending_.push_back({request, maxBytes});
  return request;
}

void FakeWebService::Poll() {
  if (held_) return;
  // Answers handed over now may start new requests (from routines resumed later this frame);
  // those wait for the next Poll, like the real service's.
  std::vector<Waiting> ready;
  ready.swap(pending_);
  for (auto& [request, maxBytes] : ready) {
    const auto it = answers_.find(request->Url());
    WebResponse response;
    if (it != answers_.end()) {
      response = it->second;
    } else if (SchemeOf(request->Url()) == "file") {
      response = ReadFile(request->Url());
    } else {
      response.error = "Could not resolve host";
    }
    if (response.body.size() > maxBytes) {
      response.ok = false;
      response.error = BodyTooLarge(maxBytes);
      response.body.clear();
    }
    Finish(*request, std::move(response));
  }
}

}  // namespace engine::net
