// Request lines on a pipe, as the stdin channel reads them: whole, cut by '\r\n', past the cap
// (skipped to their newline, the next line read as usual) and stopped on request.
#include "app/automation/line_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace app {
namespace {

// Everything the reader gives for this input, written by another thread as a client would.
std::vector<std::string> ReadAll(const std::string& input, std::size_t cap) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  std::thread writer([&] {
    for (std::size_t at = 0; at < input.size();) {
      const ssize_t put = write(fds[1], input.data() + at, std::min<std::size_t>(input.size() - at, 100'000));
      if (put <= 0) break;
      at += std::size_t(put);
    }
    close(fds[1]);
  });
  LineReader reader(fds[0], cap);
  std::vector<std::string> got;
  std::string line;
  for (LineReader::Got g; (g = reader.Next(line)) != LineReader::Got::End;)
    got.push_back(g == LineReader::Got::Line ? line : "<too long>");
  writer.join();
  close(fds[0]);
  return got;
}

TEST(LineReader, LinesUpToTheCapArriveAndLongerOnesAreSkippedToTheirNewline) {
  const std::string cap(16, 'c');
  struct Case {
    const char* what;
    std::string input;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"plain, crlf, empty and a last line", "a\nb\r\n\nlast", {"a", "b", "", "last"}},
      {"exactly the cap, also before \\r", cap + "\n" + cap + "\r\n", {cap, cap}},
      {"one past the cap", cap + "x\nnext\n", {"<too long>", "next"}},
      {"far past the cap, then more", std::string(100'000, 'x') + "\nnext\n", {"<too long>", "next"}},
      {"a last line past the cap", "ok\n" + cap + "x", {"ok", "<too long>"}},
      {"nothing", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ReadAll(c.input, cap.size()), c.lines);
  }
}

TEST(LineReader, AHundredMegabyteLineIsSkippedAndTheSessionGoesOn) {
  const std::string input = "{\"cmd\":\"state\"}\n" + std::string(100u << 20, 'x') + "\n{\"cmd\":\"log\"}\n";
  EXPECT_EQ(ReadAll(input, 1u << 20),
            (std::vector<std::string>{"{\"cmd\":\"state\"}", "<too long>", "{\"cmd\":\"log\"}"}));
}

TEST(LineReader, AStopEndsTheInputEvenWithALineWaiting) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "half a li", 9), 9);
  std::atomic<bool> stop{false};
  LineReader reader(fds[0], 1024, [&] { return stop.load(); });
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stop = true;
  });
  std::string line;
  EXPECT_EQ(reader.Next(line), LineReader::Got::End);
  stopper.join();
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
}  // namespace app
