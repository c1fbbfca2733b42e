// The command line read case by case: what each option asks for, and the refusals that end the
// program with exit status 2 before anything starts.
#include "app/cli/command_line.h"

#include <gtest/gtest.h>

#include <regex>

namespace app::testing {
namespace {

// The parser is handed a place for its message even when the caller passes none, so tests that
// look just at the outcome can leave the error out.
std::optional<CommandLine> Parse(const std::vector<std::string_view>& args, std::string* error = nullptr) {
  std::string ignored;
  return ParseCommandLine(args, error ? error : &ignored);
}

TEST(CommandLine, AValueThatLooksLikeAnOptionIsRefusedUnlessGivenWithEquals) {
  struct Case {
    std::vector<std::string_view> args;
    // Matched with find, so the wording around the piece may change without breaking the case.
    std::string_view expected;  // a piece of the message
  };
  const Case cases[] = {
      {{"--data-dir", "--headless"}, "--data-dir needs a value, but the next argument --headless looks like an option"},
      {{"--log-file", "-v"}, "--log-file needs a value, but the next argument -v looks like an option"},
      {{"--screenshot", "--frames", "3"}, "write --screenshot=--frames to mean it"},
      {{"--seed", "--quiet"}, "--seed needs a value"},
      {{"--seed", "-3"}, "--seed needs a whole number"},  // a negative number is a number, refused as one
      {{"--data-dir"}, "--data-dir needs a folder"},
      {{"--headless=yes"}, "--headless takes no value"},
      {{"--fly"}, "unknown option --fly"},
      {{"-x"}, "unknown option -x"},
      {{"somewhere"}, "citydrive takes no arguments, but got somewhere"},
      {{"--", "--headless"}, "citydrive takes no arguments, but got --headless"},
      {{"--quiet", "--verbose"}, "use --quiet or --verbose, not both"},
  };
  for (const Case& c : cases) {
    std::string error;
    // The first argument labels a failure, so each case in this table needs at least one.
    EXPECT_FALSE(Parse(c.args, &error)) << c.args[0];
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.args[0] << ": " << error;
  }

  // Meant as they stand: the '=' form, and a value that merely starts with a dash after a digit.
  std::optional<CommandLine> odd = Parse({"--data-dir=--headless", "--log-file=-log", "--frame-time", ".5"});
  // Stops here on a refusal, since the lines below dereference the optional.
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->dataDir, "--headless");
  EXPECT_EQ(odd->logFile, std::filesystem::path("-log"));
  // The text --headless was consumed as the folder's name and must not switch the option on as
  // well.
  EXPECT_FALSE(odd->headless);
  // A number without a leading zero is accepted: ".5" reads as 0.5.
  EXPECT_FLOAT_EQ(odd->frameTime, 0.5f);
}

TEST(CommandLine, TwoDashesEndTheOptions) {
  // A closing "--" with nothing after it changes nothing. The refusal cases above show that
  // whatever follows it counts as an argument, even --headless.
  std::optional<CommandLine> cl = Parse({"--headless", "--frames", "3", "--"});
  ASSERT_TRUE(cl);
  EXPECT_TRUE(cl->headless);
  EXPECT_EQ(cl->frames, 3);
  EXPECT_TRUE(Parse({"--"}));
}

TEST(CommandLine, LogFileVerboseAndQuiet) {
  struct Case {
    std::vector<std::string_view> args;
    Verbosity verbosity;
    // Empty when no log file was asked for, which differs from an empty name: that is refused
    // below.
    std::optional<std::filesystem::path> logFile;
  };
  // The last two cases swap the order of the options and use both ways of giving a value, so
  // neither may matter.
  const Case cases[] = {
      {{}, Verbosity::Normal, std::nullopt},
      {{"--quiet"}, Verbosity::Quiet, std::nullopt},
      {{"--verbose", "--log-file", "/tmp/run.log"}, Verbosity::Verbose, "/tmp/run.log"},
      {{"--log-file=run.log", "--quiet"}, Verbosity::Quiet, "run.log"},
  };
  for (const Case& c : cases) {
    std::optional<CommandLine> cl = Parse(c.args);
    ASSERT_TRUE(cl);
    EXPECT_EQ(cl->verbosity, c.verbosity);
    EXPECT_EQ(cl->logFile, c.logFile);
  }
  EXPECT_FALSE(Parse({"--verbose=2"}));
  EXPECT_FALSE(Parse({"--log-file="}));
}

TEST(CommandLine, VersionIsTheProgramsNameAndADottedNumber) {
  std::optional<CommandLine> cl = Parse({"--version"});
  ASSERT_TRUE(cl);
  EXPECT_TRUE(cl->version);
  // regex_match has to cover the whole string, so a suffix such as "-dev" or a newline at the end
  // would fail. "citydrive 1.2.3" would pass.
  EXPECT_TRUE(std::regex_match(VersionLine(), std::regex(R"(citydrive [0-9]+\.[0-9]+\.[0-9]+)"))) << VersionLine();
}

}  // namespace
}  // namespace app::testing
