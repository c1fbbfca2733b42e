// The automation channel on a TCP socket for the desktop window: the same requests and answers
// as on stdin/stdout (AutomationSession::HandleLine), one line each way. It listens on
// 127.0.0.1 only, never on another address: whoever can reach it can drive the game.
//
// Nothing blocks: the window calls Poll once per frame, which accepts new clients, reads what
// has arrived and answers every complete line. Several clients may be connected; their lines
// are answered in the order they are read. A line longer than kMaxLineBytes gets an error
// answer and the client is disconnected, as is one that stops reading its answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace app {

class AutomationSession;

class SocketServer {
 public:
  static constexpr std::size_t kMaxLineBytes = 1u << 20;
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
  // One poll of one client; false when it is to be dropped.
  bool Step(Client& client, AutomationSession& session);
  // Reads what is there and answers complete lines; false when the connection broke.
  bool Serve(Client& client, AutomationSession& session);
  bool Flush(Client& client);
  // Discards what a client sent away still sends, until it closes or its time is up.
  bool Drain(Client& client);

  int listener_;
  std::uint16_t port_;
  std::vector<std::unique_ptr<Client>> clients_;
};

}  // namespace app
