// Programs run with an argument vector: what they are given is what they
// get, nothing a shell would read in it acts.
#include "tools/report/child_process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

std::string Output(ChildProcess& p) {
  std::string out;
  char buf[256];
  for (size_t n; (n = p.Read(buf, sizeof buf)) > 0;) out.append(buf, n);
  return out;
}

}  // namespace

TEST(ChildProcess, AnArgumentReachesTheProgramAsItIsWithNoShellBetween) {
  const std::filesystem::path mark = std::filesystem::temp_directory_path() / "vantrice-child-process-mark";
  std::filesystem::remove(mark);
  const std::string arg = "clip $(touch " + mark.string() + "); `touch " + mark.string() + "` 'it''s' \"*\" | > x";
  ChildProcess p({"printf", "%s", arg}, false, true, "");
  EXPECT_EQ(Output(p), arg);
  EXPECT_EQ(p.Wait(), 0);
  EXPECT_FALSE(std::filesystem::exists(mark));
}

TEST(ChildProcess, ItsInputAndOutputArePipes) {
  ChildProcess p({"cat"}, true, true, "");
  const std::string text(200000, 'x');  // more than a pipe holds: read while writing would block
  std::string got;
  // cat echoes as it reads; write in pieces and read in between.
  for (size_t at = 0; at < text.size(); at += 4096) {
    ASSERT_TRUE(p.Write(text.data() + at, std::min<size_t>(4096, text.size() - at)));
    char buf[4096];
    got.append(buf, p.Read(buf, sizeof buf));
  }
  p.CloseInput();
  got += Output(p);
  EXPECT_EQ(got, text);
  EXPECT_EQ(p.Wait(), 0);
}

TEST(ChildProcess, AProgramThatStopsReadingFailsTheWriteWithoutEndingUs) {
  ChildProcess p({"true"}, true, false, "");
  p.Wait();
  const std::string text(1 << 20, 'x');
  EXPECT_FALSE(p.Write(text.data(), text.size()));
}

TEST(ChildProcess, AMissingProgramIsNamed) {
  try {
    ChildProcess p({"vantrice-no-such-program"}, false, true, "");
    FAIL() << "started";
  } catch (const ChildProcessError& e) {
    EXPECT_NE(std::string(e.what()).find("vantrice-no-such-program not found"), std::string::npos) << e.what();
  }
}

TEST(ChildProcess, ItsErrorsGoToTheFileAndItsExitCodeComesBack) {
  const std::filesystem::path errors = std::filesystem::temp_directory_path() / "vantrice-child-process-errors";
  ChildProcess p({"ls", "/vantrice/no/such/folder"}, false, true, errors.string());
  EXPECT_NE(p.Wait(), 0);
  EXPECT_GT(std::filesystem::file_size(errors), 0u);
  std::filesystem::remove(errors);
}

// The command line that Windows programs split back into the same words
// (the C runtime's rules: backslashes literal but before a quote).
TEST(WindowsCommandLine, QuotesAsTheRuntimeSplits) {
  const struct {
    std::vector<std::string> argv;
    std::string line;
  } cases[] = {
      {{"ffmpeg", "-i", "file:clip.mkv"}, "ffmpeg -i file:clip.mkv"},
      {{"ffmpeg", "Movie (2001) DVD.mkv"}, "ffmpeg \"Movie (2001) DVD.mkv\""},
      {{"a", ""}, "a \"\""},
      {{"a", "say \"hi\""}, "a \"say \\\"hi\\\"\""},
      {{"a", "C:\\clips\\"}, "a C:\\clips\\"},
      {{"a", "C:\\my clips\\"}, "a \"C:\\my clips\\\\\""},
      {{"a", "x\\\"y z"}, "a \"x\\\\\\\"y z\""},
      {{"a", "& calc.exe | %PATH%"}, "a \"& calc.exe | %PATH%\""},
  };
  for (const auto& c : cases) EXPECT_EQ(WindowsCommandLine(c.argv), c.line) << c.line;
}
