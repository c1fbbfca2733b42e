#include "app/automation/socket_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>

#include <nlohmann/json.hpp>

#include "app/automation/session.h"
#include "engine/core/log.h"

namespace app {

namespace {

// Per client and poll, so one chatty client cannot hold a frame for long.
constexpr std::size_t kMaxReadPerPoll = 4u << 20;
constexpr int kBacklog = 16;
// How long a client sent away is given to read its last answer (polls, about a frame each):
// closing while its request is still arriving would reset the connection and lose the answer.
constexpr int kMaxDrainPolls = 300;

std::string ErrorText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

std::string RefusalLine(const std::string& why) {
  return nlohmann::json{{"id", nullptr}, {"ok", false}, {"error", why}}.dump() + "\n";
}

}  // namespace

struct SocketServer::Client {
  explicit Client(int f) : fd(f) {}
  ~Client() { close(fd); }
  int fd;
  std::string in;   // bytes of a line not yet complete
  std::size_t scanned = 0;         // bytes of `in` known to hold no newline
  std::deque<std::string> lines;   // complete lines not yet answered
  std::size_t queuedBytes = 0;
  bool refusalDue = false;  // sent a line past the limit: refused once the lines before it are answered
  bool broken = false;
  std::string out;  // answers not yet sent
  bool reading = true;    // false once the client hung up its side or is being sent away
  bool sentAway = false;  // refused or broke the rules: its input is discarded from now on
  bool shutDown = false;  // our side is closed for sending
  int drainPolls = 0;
};

std::unique_ptr<SocketServer> SocketServer::Listen(std::uint16_t port, std::string* error) {
  auto fail = [&](std::string why, int fd) -> std::unique_ptr<SocketServer> {
    if (fd >= 0) close(fd);
    if (error) *error = std::move(why);
    return nullptr;
  };
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail(ErrorText("socket"), -1);
  // A restarted game gets its port back at once instead of waiting out TIME_WAIT.
  int yes = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);

  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // loopback only, whatever is asked
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    return fail(ErrorText(("bind 127.0.0.1:" + std::to_string(port)).c_str()), fd);
  if (listen(fd, kBacklog) != 0) return fail(ErrorText("listen"), fd);

  sockaddr_in bound{};
  socklen_t length = sizeof bound;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0)
    return fail(ErrorText("getsockname"), fd);
  return std::unique_ptr<SocketServer>(new SocketServer(fd, ntohs(bound.sin_port)));
}

SocketServer::SocketServer(int listener, std::uint16_t port) : listener_(listener), port_(port) {}

SocketServer::~SocketServer() {
  clients_.clear();
  close(listener_);
}

std::string SocketServer::Address() const {
  sockaddr_in bound{};
  socklen_t length = sizeof bound;
  char text[INET_ADDRSTRLEN] = "?";
  if (getsockname(listener_, reinterpret_cast<sockaddr*>(&bound), &length) != 0 ||
      !inet_ntop(AF_INET, &bound.sin_addr, text, sizeof text))
    return "?";
  return std::string(text) + ":" + std::to_string(ntohs(bound.sin_port));
}

void SocketServer::Poll(AutomationSession& session) {
  Accept();
  for (const auto& client : clients_)
    if (client->reading && !Read(*client)) client->broken = true;
  Serve(session);
  for (std::size_t i = 0; i < clients_.size();) {
    if (Step(*clients_[i]))
      ++i;
    else
      clients_.erase(clients_.begin() + std::ptrdiff_t(i));
  }
}

void SocketServer::Serve(AutomationSession& session) {
  const std::size_t count = clients_.size();
  if (count == 0) return;
  const auto deadline = std::chrono::steady_clock::now() + kMaxServeTime;
  std::size_t served = 0;
  for (bool any = true; any && served < kMaxRequestsPerPoll;) {
    any = false;
    for (std::size_t k = 0; k < count && served < kMaxRequestsPerPoll; ++k) {
      Client& client = *clients_[(firstServed_ + k) % count];
      if (client.broken || client.lines.empty()) continue;
      client.out += session.HandleLine(client.lines.front());
      client.out += '\n';
      client.queuedBytes -= client.lines.front().size() + 1;
      client.lines.pop_front();
      ++served;
      any = true;
      if (std::chrono::steady_clock::now() >= deadline) {
        any = false;
        break;
      }
    }
  }
  firstServed_ = (firstServed_ + 1) % count;
  for (const auto& client : clients_) {
    if (!client->refusalDue || !client->lines.empty()) continue;
    client->out += AutomationSession::LineTooLong() + "\n";
    client->refusalDue = false;
  }
}

bool SocketServer::Step(Client& client) {
  if (client.broken || !Flush(client)) return false;
  if (client.reading || !client.lines.empty() || client.refusalDue || !client.out.empty()) return true;
  if (!client.sentAway) return false;  // hung up, and every answer is out
  if (!client.shutDown) {
    shutdown(client.fd, SHUT_WR);
    client.shutDown = true;
  }
  return Drain(client);
}

bool SocketServer::Drain(Client& client) {
  char chunk[64 * 1024];
  for (std::size_t discarded = 0; discarded < kMaxReadPerPoll;) {
    ssize_t got = recv(client.fd, chunk, sizeof chunk, 0);
    if (got > 0) {
      discarded += std::size_t(got);
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    return false;  // the client closed too
  }
  return ++client.drainPolls < kMaxDrainPolls;
}

void SocketServer::Accept() {
  for (;;) {
    int fd = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR) continue;
      // EAGAIN: nobody else waiting. Anything else (out of descriptors, a client that gave up
      // before it was taken) is tried again at the next poll.
      return;
    }
    auto client = std::make_unique<Client>(fd);
    if (clients_.size() >= kMaxClients) {
      client->out = RefusalLine("too many automation clients (at most " + std::to_string(kMaxClients) + ")");
      client->reading = false;
      client->sentAway = true;
    }
    clients_.push_back(std::move(client));
  }
}

bool SocketServer::Read(Client& client) {
  char chunk[64 * 1024];
  std::size_t readNow = 0;
  while (client.reading && readNow < kMaxReadPerPoll && client.queuedBytes < kMaxQueuedBytes) {
    ssize_t got = recv(client.fd, chunk, sizeof chunk, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) break;
      return false;  // reset by the peer
    }
    if (got == 0) {
      // Hung up (perhaps only its sending side): a line cut short is not a request, but the
      // complete ones are still answered.
      client.in.clear();
      client.reading = false;
      break;
    }
    readNow += std::size_t(got);
    client.in.append(chunk, std::size_t(got));
    std::size_t lineStart = 0;
    for (std::size_t nl; (nl = client.in.find('\n', client.scanned)) != std::string::npos;) {
      std::string_view line(client.in.data() + lineStart, nl - lineStart);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      client.lines.emplace_back(line);
      client.queuedBytes += line.size() + 1;  // empty lines count too
      lineStart = client.scanned = nl + 1;
    }
    client.in.erase(0, lineStart);
    client.scanned = client.in.size();
    if (client.in.size() > kMaxLineBytes) {
      engine::log::Error("automation: a client sent a line longer than " + std::to_string(kMaxLineBytes) +
                         " bytes; disconnecting it");
      client.refusalDue = true;
      client.in.clear();
      client.scanned = 0;
      client.reading = false;
      client.sentAway = true;
    }
  }
  return true;
}

bool SocketServer::Flush(Client& client) {
  while (!client.out.empty()) {
    ssize_t put = send(client.fd, client.out.data(), client.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (put < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) break;
      return false;  // gone
    }
    client.out.erase(0, std::size_t(put));
  }
  if (client.out.size() > kMaxPendingAnswerBytes) {
    engine::log::Error("automation: a client does not read its answers; disconnecting it");
    return false;
  }
  return true;
}

}  // namespace app
