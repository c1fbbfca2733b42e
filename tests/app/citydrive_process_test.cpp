// The built citydrive program run as a child process, the way a black-box test or a script
// uses it: options, exit codes, and the automation channel over stdin/stdout on the real game.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/settings/settings_store.h"
#include "test_scene.h"

namespace app::testing {

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// The test runs from <build>/tests; the program is built at <build>/app/citydrive.
fs::path ProgramPath() {
  // Two parent_path calls strip the test's file name and its folder: /b/tests/app_tests gives /b,
  // hence /b/app/citydrive. If the link can't be read, the empty path fails the exists check in
  // SetUp and the test is skipped.
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return self.parent_path().parent_path() / "app" / "citydrive";
}

// exitCode keeps its -1 when the pipes can't be made, when the child is killed at the limit and
// when a signal ends it, so a test expecting 0 fails in all three cases.
struct ChildResult {
  int exitCode = -1;  // -1: did not exit by itself
  std::string out, err;
};

// The tests fill this by position, so the order of the fields is part of its use.
struct ChildRun {
  std::vector<std::string> args;
  std::string input;
  // When set, the child gets SIGTERM this long after it started (input is then kept open).
  std::optional<std::chrono::milliseconds> terminateAfter = std::nullopt;
};

// Runs only in the forked child and never returns: either execv replaces the process or _exit ends
// it.
[[noreturn]] void ExecProgram(const std::vector<std::string>& args, int in, int out, int err) {
  // dup2 copies don't inherit close-on-exec, so 0, 1 and 2 survive execv while the original pipe
  // ends close there.
  dup2(in, 0);
  dup2(out, 1);
  dup2(err, 2);
  std::string program = ProgramPath().string();
  // execv takes pointers to writable chars, so the arguments are copied. argv points into these
  // strings, which must stay unchanged until the call.
  std::vector<std::string> owned = args;
  std::vector<char*> argv{program.data()};
  for (std::string& a : owned) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The child never sees a display: these runs are headless whatever machine runs the tests.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  execv(program.c_str(), argv.data());
  // _exit, not exit: the child must not run the test program's exit handlers or flush its copy of
  // the buffered output. 127 is the shell's code for a command that could not be run.
  _exit(127);
}

// Runs the program with the run's input on stdin, collecting stdout and stderr. Bounded: a child
// still running after the limit is killed and reported as not having exited.
ChildResult RunProgram(const ChildRun& run) {
  int in[2], out[2], err[2];
  // Close-on-exec, so the child keeps no copy of the parent's ends (its stdin would never end).
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) return {};
  pid_t pid = fork();
  if (pid == 0) ExecProgram(run.args, in[0], out[1], err[1]);
  // The parent gives up the child's ends. If it kept out[1] or err[1] open, read would never
  // report the end of the output and the loop would last until the limit.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // A child may exit without reading its input, as with a bad option. Writing to it would then
  // kill the test program with SIGPIPE; ignored, the write just fails.
  signal(SIGPIPE, SIG_IGN);
  // Only the writing end is non-blocking. With a blocking write, a large input could stall the
  // parent while the child is itself stalled on a full stdout pipe that nobody drains.
  fcntl(in[1], F_SETFL, fcntl(in[1], F_GETFL) | O_NONBLOCK);

  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const auto limit = start + std::chrono::seconds(60);
  ChildResult result;
  int readers[2] = {out[0], err[0]};
  std::string* sinks[2] = {&result.out, &result.err};
  int writer = in[1];
  std::size_t written = 0;
  bool terminated = false;
  // Setting writer to -1 makes repeated calls harmless: the loop calls this on each pass once the
  // input is used up, and it is called again after the loop.
  auto closeWriter = [&] {
    if (writer >= 0) close(writer);
    writer = -1;
  };

  // The loop ends when both outputs reach end of file, not when the process exits, so text still
  // in the pipes at exit is collected too.
  while ((readers[0] >= 0 || readers[1] >= 0) && Clock::now() < limit) {
    // With an empty input this holds on the first pass (0 == 0), so the child meets end of input
    // at once.
    if (!run.terminateAfter && written == run.input.size()) closeWriter();  // end of input
    if (run.terminateAfter && !terminated && Clock::now() - start >= *run.terminateAfter) {
      kill(pid, SIGTERM);
      terminated = true;
    }
    // poll skips negative descriptors and reports no events for them, so finished streams drop out
    // while the indexes stay the same.
    pollfd fds[3] = {{readers[0], POLLIN, 0}, {readers[1], POLLIN, 0},
                     {written < run.input.size() ? writer : -1, POLLOUT, 0}};
    // The timeout lets the loop come back to the limit and the SIGTERM time even when the child is
    // silent.
    poll(fds, 3, 50);
    for (int i = 0; i < 2; ++i) {
      // A closed pipe may report POLLHUP without POLLIN. It still has to be read, because the read
      // returning 0 is what closes that reader.
      if (readers[i] < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char chunk[4096];
      ssize_t got = read(readers[i], chunk, sizeof chunk);
      if (got > 0) {
        sinks[i]->append(chunk, std::size_t(got));
      } else {
        close(readers[i]);
        readers[i] = -1;
      }
    }
    if (fds[2].revents & POLLOUT) {
      // A pipe may accept only part of the input; written marks where the next pass goes on. A
      // failed write leaves it where it was.
      ssize_t put = write(writer, run.input.data() + written, run.input.size() - written);
      if (put > 0) written += std::size_t(put);
    }
  }
  closeWriter();
  bool hung = readers[0] >= 0 || readers[1] >= 0;
  for (int fd : readers)
    if (fd >= 0) close(fd);
  // The kill has to come before waitpid, which would otherwise wait for a child that doesn't end.
  if (hung) kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!hung && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

// A final newline adds no empty line: "a\nb\n" gives two lines, and so does "a\nb". The tests that
// count answers rely on this.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

class CitydriveProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(ProgramPath()))
      GTEST_SKIP() << "citydrive is not built next to the tests (" << ProgramPath() << ")";
  }
  // No test creates this folder itself, so its presence afterwards shows that the program did.
  std::string DataDir() const { return (dir.Path() / "data").string(); }
  TempDir dir;
};

}  // namespace

// Six lines go in and five answers come back: the line that isn't JSON is answered with a null id
// and ok false, and the request after quit gets no answer.
TEST_F(CitydriveProcessTest, ServesTheChannelOnStdioAndStopsAtQuit) {
  ChildResult r = RunProgram({{"--headless", "--automation", "--data-dir", DataDir()},
                       R"({"id":1,"cmd":"state"})"
                       "\nnot json\n"
                       R"({"id":2,"cmd":"set_setting","key":"from_the_channel","type":"int","value":7})"
                       "\n"
                       R"({"id":3,"cmd":"step","frames":3})"
                       "\n"
                       R"({"id":4,"cmd":"quit"})"
                       "\n"
                       R"({"id":5,"cmd":"state"})"
                       "\n"});
  ASSERT_EQ(r.exitCode, 0) << r.err;

  std::vector<json> answers;
  for (const std::string& line : Lines(r.out)) {
    // With exceptions off, unparsable text gives a discarded value. That is not an object, so the
    // next check fails and shows the line.
    json answer = json::parse(line, nullptr, false);
    ASSERT_TRUE(answer.is_object()) << "stdout holds only answers, but had: " << line;
    answers.push_back(answer);
  }
  ASSERT_EQ(answers.size(), 5u) << r.out;
  const json ids[] = {1, nullptr, 2, 3, 4};
  const bool oks[] = {true, false, true, true, true};
  for (std::size_t i = 0; i < answers.size(); ++i) {
    EXPECT_EQ(answers[i]["id"], ids[i]);
    EXPECT_EQ(answers[i]["ok"], oks[i]) << answers[i].dump();
  }
  const json& showing = answers[0]["showing"];
  EXPECT_NE(std::find(showing.begin(), showing.end(), "Canvas/MainMenuPanel"), showing.end())
      << "the game starts in its main menu: " << showing.dump();
  EXPECT_EQ(answers[3]["frames"], 3);

  // Opened only after the child has ended, so the 7 comes from what was stored on disk.
  auto settings = engine::SettingsStore::Open({fs::path(DataDir()) / "settings.db"});
  EXPECT_EQ(settings->GetInt("from_the_channel"), 7);
}

TEST_F(CitydriveProcessTest, EndOfInputEndsTheChannelCleanly) {
  // The last line has no newline: it is still a request.
  ChildResult r = RunProgram({{"--headless", "--automation", "--data-dir", DataDir()}, R"({"id":"last","cmd":"urls"})"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Comparing parsed values ignores key order. A second line on stdout would make the parse fail,
  // so this also checks that there is exactly one answer.
  EXPECT_EQ(json::parse(r.out), json::parse(R"({"id":"last","ok":true,"urls":[]})"));
}

TEST_F(CitydriveProcessTest, RunsACountedHeadlessRunAndPrintsNothingOnStdout) {
  for (const char* count : {"--frames", "--seconds"}) {
    ChildResult r = RunProgram({{"--headless", count, "1", "--data-dir", DataDir()}, ""});
    EXPECT_EQ(r.exitCode, 0) << count << ": " << r.err;
    EXPECT_EQ(r.out, "") << count;
  }
  EXPECT_TRUE(fs::exists(fs::path(DataDir()) / "settings.db"));
}

TEST_F(CitydriveProcessTest, WithoutHeadlessSaysSoAndRunsHeadless) {
  ChildResult r = RunProgram({{"--frames", "2", "--data-dir", DataDir()}, ""});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.err.find("running headless."), std::string::npos) << r.err;
}

TEST_F(CitydriveProcessTest, AnOpenEndedRunStopsCleanlyOnSigterm) {
  for (const char* mode : {"--headless", "--automation"}) {
    // The first mode just repeats --headless, giving a plain open-ended run. With --automation,
    // stdin stays open and silent, so the signal and not the end of input must stop it.
    ChildRun run{{"--headless", mode, "--data-dir", DataDir()}, "", std::chrono::milliseconds(500)};
    ChildResult r = RunProgram(run);
    EXPECT_EQ(r.exitCode, 0) << mode << ": " << r.err;
    EXPECT_EQ(r.out, "") << mode;
  }
}

TEST_F(CitydriveProcessTest, SigtermDuringALongStepEndsItWithinAFrameAndTheSettingsAreKept) {
  // In a ride, with the traffic about, a million frames take far longer than the wait: the menu
  // alone may run them all before the signal comes.
  ChildRun run{{"--headless", "--automation", "--data-dir", DataDir()},
               R"({"id":1,"cmd":"set_setting","key":"Doller","type":"int","value":777})"
               "\n"
               R"({"id":2,"cmd":"call","component":"canvas_handler","op":"Play","args":[0]})"
               "\n"
               R"({"id":3,"cmd":"step","frames":1000000})"
               "\n",
               std::chrono::milliseconds(1500)};
  ChildResult r = RunProgram(run);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<std::string> lines = Lines(r.out);
  // The interrupted step still gets its answer, as the third line, with the number of frames it
  // got through.
  ASSERT_EQ(lines.size(), 3u) << r.out;
  const json step = json::parse(lines[2]);
  EXPECT_EQ(step["stopped"], true) << lines[1];
  EXPECT_LT(step["frames"].get<long long>(), 1'000'000) << lines[1];
  EXPECT_EQ(engine::SettingsStore::Open({fs::path(DataDir()) / "settings.db"})->GetInt("Doller"), 777);
}

TEST_F(CitydriveProcessTest, BadOptionsExitWithTwoAndAMessage) {
  const std::vector<std::vector<std::string>> bad = {
      {"--fly"},
      {"--seed"},
      {"--seed", "-3"},
      {"--frames", "ten"},
      {"--frames", "-1"},
      {"--seconds", "nan"},
      {"--frame-time", "0"},
      {"--frame-time", "inf"},
      {"--frames", "1", "--seconds", "1"},
      {"--automation", "--frames", "1"},
      {"--headless=yes"},
      {"--data-dir="},
  };
  for (const auto& args : bad) {
    ChildResult r = RunProgram({args, ""});
    // Only the first two arguments are shown, so the case with --frames 1 and --seconds 1 appears
    // as "--frames 1".
    std::string shown = args[0] + (args.size() > 1 ? " " + args[1] : "");
    EXPECT_EQ(r.exitCode, 2) << shown;
    EXPECT_EQ(r.out, "") << shown;
    EXPECT_NE(r.err.find("citydrive: "), std::string::npos) << shown << ": " << r.err;
  }
}

TEST_F(CitydriveProcessTest, HelpListsTheOptions) {
  ChildResult r = RunProgram({{"--help"}, ""});
  EXPECT_EQ(r.exitCode, 0);
  for (const char* option : {"--headless", "--seed", "--seconds", "--frames", "--frame-time", "--data-dir", "--automation",
                             "--version", "--log-file", "--verbose", "--quiet", "CITYDRIVE_DATA"})
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

TEST_F(CitydriveProcessTest, TheHelpOfThePlayScriptNeedsNoBuild) {
  // The program's own help is the reference: the script must print the same text, byte for byte.
  // As its stderr is merged in, a stray warning also breaks the match.
  ChildResult program = RunProgram({{"--help"}, ""});
  // A build folder that does not exist, and no way to run the set-up: the script must not try.
  const std::string command = "BUILD_DIR=" + (dir.Path() / "no-build").string() + " PATH=/usr/bin:/bin " +
                              std::string(CITYDRIVE_SOURCE_DIR) + "/scripts/play --help 2>&1";
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char chunk[4096];
    for (std::size_t got; (got = fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, got);
    EXPECT_EQ(pclose(pipe), 0) << out;
  }
  EXPECT_EQ(out, program.out);
  EXPECT_FALSE(fs::exists(dir.Path() / "no-build"));
}

TEST_F(CitydriveProcessTest, VersionPrintsOneLineAndStartsNothing) {
  ChildResult r = RunProgram({{"--version", "--data-dir", DataDir()}, ""});
  EXPECT_EQ(r.exitCode, 0);
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(r.out.rfind("citydrive ", 0), 0u) << r.out;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
  EXPECT_FALSE(fs::exists(DataDir())) << "no game was started";
}

TEST_F(CitydriveProcessTest, AForgottenValueIsRefusedBeforeAnythingStarts) {
  // Before, "--headless" became the data folder and the program opened a window.
  ChildResult r = RunProgram({{"--data-dir", "--headless", "--frames", "1"}, ""});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("citydrive: --data-dir needs a value, but the next argument --headless looks like an option"),
            std::string::npos)
      << r.err;
  // A relative path, looked up in the test's working directory, which the child inherits.
  EXPECT_FALSE(fs::exists("--headless"));
}

TEST_F(CitydriveProcessTest, TheLogGoesToTheLogFileAndQuietKeepsOnlyErrors) {
  const fs::path logFile = dir.Path() / "run.log";
  ChildResult normal = RunProgram({{"--headless", "--frames", "2", "--data-dir", DataDir(), "--log-file",
                                    logFile.string(), "--verbose"}, ""});
  ASSERT_EQ(normal.exitCode, 0) << normal.err;
  EXPECT_EQ(normal.err, "") << "the lines went to the file";
  std::ifstream in(logFile);
  // The extra parentheses keep this from being parsed as a function declaration; {} is the
  // end-of-stream iterator.
  const std::string logged((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(logged.find("[info]  data: settings in " + DataDir()), std::string::npos) << logged;
  EXPECT_NE(logged.find("[info]  citydrive "), std::string::npos) << logged;

  ChildResult quiet = RunProgram({{"--headless", "--frames", "2", "--data-dir", DataDir(), "--quiet"}, ""});
  ASSERT_EQ(quiet.exitCode, 0);
  EXPECT_EQ(quiet.err.find("[info]"), std::string::npos) << quiet.err;

  // Files can't be created directly under /proc, even by root, so opening the log fails whoever
  // runs the tests. The exit code is 1 here, against 2 for bad options.
  ChildResult unwritable = RunProgram({{"--headless", "--frames", "1", "--log-file", "/proc/citydrive.log"}, ""});
  EXPECT_EQ(unwritable.exitCode, 1);
  EXPECT_NE(unwritable.err.find("citydrive: cannot write the log file /proc/citydrive.log"), std::string::npos)
      << unwritable.err;
}

}  // namespace app::testing
