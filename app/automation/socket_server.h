// The automation channel on a TCP socket for the desktop window: the same requests and answers
// as on stdin/stdout (AutomationSession::HandleLine), one line each way. It listens on
// 127.0.0.1 only, never on another address: whoever can reach it can drive the game.
//
// Nothing blocks: the window calls Poll once per frame, which accepts new clients, reads what
// has arrived and answers complete lines, one line of each client in turn, until
// kMaxRequestsPerPoll are answered or kMaxServeTime has passed; the rest wait for the next
// frame. So one busy client neither holds the game loop nor keeps another client waiting. A
// line longer than kMaxLineBytes gets an error answer and the client is disconnected, as is one
// that stops reading its answers.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/automation/session.h"

namespace app {

class SocketServer {
 public:
  static constexpr std::size_t kMaxLineBytes = AutomationSession::kMaxLineBytes;
  static constexpr std::size_t kMaxRequestsPerPoll = 256;
  // Checked after each request: one long request (a step) still runs to its end.
  static constexpr std::chrono::milliseconds kMaxServeTime{8};
  // Lines read and not yet answered, per client; past this its socket is left unread.
  static constexpr std::size_t kMaxQueuedBytes = 4u << 20;
  // Answers not yet taken by a client beyond this: it is not reading, so it is dropped.
  static constexpr std::size_t kMaxPendingAnswerBytes = 16u << 20;
  static constexpr std::size_t kMaxClients = 16;

  // Port 0 picks a free port (see Port). Null with *error set when the port cannot be had.
  static std::unique_ptr<SocketServer> Listen(std::uint16_t port, std::string* error);
  ~SocketServer();
  SocketServer(const SocketServer&) = delete;
  SocketServer& operator=(const SocketServer&) = delete;

  void Poll(AutomationSession& session);

  std::uint16_t Port() const { return port_; }
  // Where the socket is bound, as the system reports it: "127.0.0.1:PORT".
  std::string Address() const;
  std::size_t ClientCount() const { return clients_.size(); }

 private:
  struct Client;
  SocketServer(int listener, std::uint16_t port);

  void Accept();
  // Reads what is there into the client's queue of complete lines; false when the connection
  // broke.
  bool Read(Client& client);
  // Answers queued lines round the clients within this poll's budget.
  void Serve(AutomationSession& session);
  // Sends answers and moves a client on to being closed; false when it is to be dropped.
  bool Step(Client& client);
  bool Flush(Client& client);
  // Discards what a client sent away still sends, until it closes or its time is up.
  bool Drain(Client& client);

  int listener_;
  std::uint16_t port_;
  std::vector<std::unique_ptr<Client>> clients_;
  std::size_t firstServed_ = 0;  // the client served first next poll, so each takes a turn
};

}  // namespace app
