// The automation channel on a loopback socket: real clients connect, send lines (whole, in
// pieces, broken, too long) and read the answers while the server is polled like a frame loop.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/automation/socket_server.h"
#include "session_fixture.h"

namespace app::testing {
namespace {

// A client that lives on the same thread as the server. It must never wait for an answer, since
// the server only works while the test calls Poll, so reading is split: Pump collects bytes and
// TakeLines cuts them into lines.
class Client {
 public:
  explicit Client(std::uint16_t port, const char* address = "127.0.0.1") {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    inet_pton(AF_INET, address, &to.sin_addr);
    // The system completes the connection from the listen queue, so this succeeds before the
    // server has polled once. The result is kept and not asserted because one test expects a
    // refusal.
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
  }
  ~Client() { Close(); }
  void Close() {
    if (fd_ >= 0) close(fd_);
    // Marks the socket as closed, so that a second Close does nothing and cannot close a
    // descriptor since reused.
    fd_ = -1;
  }
  bool Connected() const { return connected_; }
  void Send(const std::string& text) {
    std::size_t sent = 0;
    while (sent < text.size()) {
      // send may take only part of the text, hence the loop. MSG_NOSIGNAL turns writing to a
      // closed connection into an error return; without it SIGPIPE would end the whole test
      // program.
      ssize_t put = send(fd_, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
      if (put <= 0) return;
      sent += std::size_t(put);
    }
  }
  // Takes what has arrived without waiting; false once the server has closed the connection.
  bool Pump() {
    char chunk[65536];
    for (;;) {
      pollfd ready{fd_, POLLIN, 0};
      // A timeout of 0 only asks whether something is there. Nothing to read means the connection
      // is still open, so the answer is true.
      if (::poll(&ready, 1, 0) <= 0) return true;
      ssize_t got = recv(fd_, chunk, sizeof chunk, 0);
      // 0 is an orderly close and a negative value an error such as a reset. Bytes taken earlier
      // stay in buffer_, so answers sent before the close can still be read.
      if (got <= 0) return false;
      buffer_.append(chunk, std::size_t(got));
    }
  }
  std::vector<std::string> TakeLines() {
    std::vector<std::string> lines;
    // Text after the last newline stays for the next Pump: "a\nb\nc" gives a and b and keeps c.
    for (std::size_t nl; (nl = buffer_.find('\n')) != std::string::npos;) {
      lines.push_back(buffer_.substr(0, nl));
      buffer_.erase(0, nl + 1);
    }
    return lines;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  std::string buffer_;
};

class SocketTest : public SessionTest {
 protected:
  SocketTest() {
    std::string error;
    // Port 0 lets the system pick a free one, so test runs side by side do not collide.
    server = SocketServer::Listen(0, &error);
    EXPECT_TRUE(server) << error;
  }

  // Polls the server as frames would until the client holds `count` answer lines.
  std::vector<json> Answers(Client& client, std::size_t count) {
    std::vector<json> answers;
    // The deadline turns a missing answer into a short list instead of a hang. The list can also
    // be longer than count when several lines arrive in one round, so callers check its size.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (answers.size() < count && std::chrono::steady_clock::now() < deadline) {
      server->Poll(*session);
      client.Pump();
      for (const std::string& line : client.TakeLines()) answers.push_back(json::parse(line, nullptr, false));
    }
    return answers;
  }
  // Polls until the server has closed the client's connection.
  bool ClosedByServer(Client& client) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      server->Poll(*session);
      if (!client.Pump()) return true;
    }
    return false;
  }
  // Asks the session directly and not through the socket, so it adds no line to what a client
  // reads.
  int Clicks() { return Ask(R"({"cmd":"call","component":"Probe","op":"Clicks"})")["result"].get<int>(); }

  // As a member of the derived class it is destroyed before the session and runtime of
  // SessionTest.
  std::unique_ptr<SocketServer> server;
};

TEST_F(SocketTest, AClientOnLoopbackGetsOneAnswerPerLineInOrder) {
  Client client(server->Port());
  ASSERT_TRUE(client.Connected());
  // Both lines go out in one Send and the second ends in \r\n, so the server has to split them and
  // drop the \r. A result of 1 shows that the tap ran first.
  client.Send("{\"id\":1,\"cmd\":\"tap\",\"path\":\"Canvas/Menu/Play\"}\n"
              "{\"id\":2,\"cmd\":\"call\",\"component\":\"Probe\",\"op\":\"Clicks\"}\r\n");
  auto answers = Answers(client, 2);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0], json::parse(R"({"id":1,"ok":true})"));
  EXPECT_EQ(answers[1], json::parse(R"({"id":2,"ok":true,"result":1})"));
}

TEST_F(SocketTest, SeveralClientsAndLinesArrivingInPieces) {
  Client a(server->Port()), b(server->Port());
  ASSERT_TRUE(a.Connected() && b.Connected());
  a.Send("{\"id\":\"a\",\"cmd\":\"ta");
  // The server now holds half a command from a. It must keep that half apart from b's bytes and go
  // on serving b.
  server->Poll(*session);
  b.Send("{\"id\":\"b\",\"cmd\":\"state\"}\n");
  auto fromB = Answers(b, 1);
  ASSERT_EQ(fromB.size(), 1u);
  EXPECT_EQ(fromB[0]["id"], "b");
  EXPECT_EQ(server->ClientCount(), 2u);
  a.Send("p\",\"path\":\"Canvas/Menu/Play\"}\n");
  auto fromA = Answers(a, 1);
  ASSERT_EQ(fromA.size(), 1u);
  EXPECT_EQ(fromA[0], json::parse(R"({"id":"a","ok":true})"));
  EXPECT_EQ(Clicks(), 1);
}

TEST_F(SocketTest, ABusyClientGetsABoundedShareOfAFrameAndAnotherIsAnsweredInTheSameFrame) {
  Client busy(server->Port()), other(server->Port());
  ASSERT_TRUE(busy.Connected() && other.Connected());
  constexpr int kBusyLines = 2000;
  std::string flood;
  for (int i = 0; i < kBusyLines; ++i) flood += "{\"id\":" + std::to_string(i) + ",\"cmd\":\"state\"}\n";
  // About 51 KB sent with no Poll in between, so all of it waits in the system's socket buffers.
  busy.Send(flood);
  other.Send("{\"id\":\"other\",\"cmd\":\"state\"}\n");

  server->Poll(*session);
  busy.Pump();
  other.Pump();
  const std::vector<std::string> fromOther = other.TakeLines();
  ASSERT_EQ(fromOther.size(), 1u) << "answered in the first frame, not after the flood";
  EXPECT_EQ(json::parse(fromOther[0])["id"], "other");
  const std::size_t firstFrame = busy.TakeLines().size();
  EXPECT_GE(firstFrame, 1u);
  // One less than the limit because the limit is shared by all clients in a Poll, and the other
  // client's answer used one of it.
  EXPECT_LE(firstFrame, SocketServer::kMaxRequestsPerPoll - 1);

  const std::vector<json> rest = Answers(busy, kBusyLines - firstFrame);
  ASSERT_EQ(rest.size(), kBusyLines - firstFrame) << "the rest follow in later frames";
  // The ids go on where the first frame stopped: after 100 answers the next id is 100. A lost,
  // doubled or reordered line would show here.
  for (std::size_t i = 0; i < rest.size(); ++i) EXPECT_EQ(rest[i]["id"], int(firstFrame + i));
}

TEST_F(SocketTest, GarbageIsAnsweredWithOkFalseAndTheClientStays) {
  Client client(server->Port());
  ASSERT_TRUE(client.Connected());
  // The empty string is sent as a bare newline and is answered like any other bad line, so the
  // answers keep step with the lines.
  const std::string garbage[] = {"not json", "\xff\xfe\x01", "{\"cmd\":42}", "[1,2]", "", "{\"cmd\":\"get\"}"};
  for (const std::string& line : garbage) client.Send(line + "\n");
  auto answers = Answers(client, std::size(garbage));
  ASSERT_EQ(answers.size(), std::size(garbage));
  for (std::size_t i = 0; i < answers.size(); ++i) {
    EXPECT_EQ(answers[i].value("ok", true), false) << "line " << i;
    EXPECT_TRUE(answers[i].contains("error")) << "line " << i;
  }
  client.Send("{\"cmd\":\"state\"}\n");
  auto after = Answers(client, 1);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0]["ok"], true);
}

TEST_F(SocketTest, ALineCutShortByAHangUpIsNotCarriedOut) {
  Client other(server->Port());
  {
    Client client(server->Port());
    ASSERT_TRUE(client.Connected());
    client.Send("{\"cmd\":\"tap\",\"path\":\"Canvas/Menu/Play\"}\n{\"cmd\":\"tap\",\"path\":\"Canvas/Menu/Pl");
    EXPECT_EQ(Answers(client, 1).size(), 1u);
  }
  // Leaving the block closed the socket with half a tap unfinished. These polls let the server
  // read to the end and notice the hang-up.
  for (int i = 0; i < 10; ++i) server->Poll(*session);
  EXPECT_EQ(server->ClientCount(), 1u) << "the client that left is forgotten, the other one stays";
  EXPECT_EQ(Clicks(), 1) << "only the complete line was a request";
  other.Send("{\"cmd\":\"state\"}\n");
  EXPECT_EQ(Answers(other, 1).size(), 1u);
}

TEST_F(SocketTest, ALineBeyondTheLimitIsRefusedAndTheClientDisconnected) {
  Client client(server->Port());
  ASSERT_TRUE(client.Connected());
  client.Send("{\"cmd\":\"state\"}\n");
  ASSERT_EQ(Answers(client, 1).size(), 1u);
  // The server reads while the client is still sending, as a real flood would arrive.
  const std::string flood(SocketServer::kMaxLineBytes + 4096, 'x');
  // Sending it all at once could block for good: the server reads on this same thread, and once
  // the socket buffers are full nobody would empty them. If the server closes early, Send just
  // returns.
  for (std::size_t at = 0; at < flood.size(); at += 64 * 1024) {
    client.Send(flood.substr(at, 64 * 1024));
    server->Poll(*session);
  }
  auto answers = Answers(client, 1);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0]["ok"], false);
  EXPECT_NE(answers[0]["error"].get<std::string>().find("longer than"), std::string::npos);
  EXPECT_TRUE(ClosedByServer(client));
}

TEST_F(SocketTest, ItListensOnLoopbackOnlyAndNowhereElse) {
  ASSERT_NE(server->Port(), 0);
  EXPECT_EQ(server->Address(), "127.0.0.1:" + std::to_string(server->Port()));
  // Another address of the loopback network reaches a server bound to any address, not this one.
  Client elsewhere(server->Port(), "127.0.0.2");
  EXPECT_FALSE(elsewhere.Connected());
  Client here(server->Port());
  EXPECT_TRUE(here.Connected());
}

TEST_F(SocketTest, APortInUseIsAnErrorNotASilentFailure) {
  std::string error;
  // The fixture's server holds this port, so Listen must return null and name the port in its
  // message.
  EXPECT_FALSE(SocketServer::Listen(server->Port(), &error));
  EXPECT_NE(error.find(std::to_string(server->Port())), std::string::npos) << error;
}

TEST_F(SocketTest, QuitThroughTheSocketEndsTheSession) {
  Client client(server->Port());
  // Both lines are sent together, so the second is already waiting when "quit" is carried out; it
  // must be answered with a refusal, not dropped.
  client.Send("{\"id\":1,\"cmd\":\"quit\"}\n{\"id\":2,\"cmd\":\"state\"}\n");
  auto answers = Answers(client, 2);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0]["ok"], true);
  EXPECT_EQ(answers[1]["ok"], false);
  EXPECT_TRUE(session->Finished());
}

}  // namespace
}  // namespace app::testing
