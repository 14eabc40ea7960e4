// Names shown on a terminal: every control character escaped as ls -b shows
// it, everything else as it is; and paths to paste into one, which a shell
// reads back as the same bytes.
#include "shell/terminal_text.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/file_fixtures.h"

extern char** environ;

namespace dw::testing {
namespace {

TEST(TerminalText, EscapesControlCharactersAndBytesThatAreNotUtf8) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain /usr/share", "plain /usr/share"},
      {"new\nline\ttab\r", "new\\nline\\ttab\\r"},
      {"esc\x1b]0;title\a", "esc\\033]0;title\\a"},
      {std::string("nul\0del\x7f", 8), "nul\\000del\\177"},
      {"c1 \xc2\x9b?25l", "c1 \\302\\233?25l"},  // U+009B, CSI
      {"lone \x9b?25l", "lone \\233?25l"},       // 0x9B alone
      {"bad\xff\xfe", "bad\\377\\376"},
      {"cut \xe2\x82", "cut \\342\\202"},   // a sequence that ends too early
      {"\xed\xa0\x80", "\\355\\240\\200"},  // a surrogate is no UTF-8
      // Printable text beyond ASCII stays: umlauts, Korean, an emoji, NBSP.
      {"\xc3\xa4rger \xed\x95\x9c \xf0\x9f\x93\x81 \xc2\xa0",
       "\xc3\xa4rger \xed\x95\x9c \xf0\x9f\x93\x81 \xc2\xa0"},
      {"back\\slash", "back\\slash"},
      {"", ""},
  };
  for (const auto& [bytes, shown] : cases) EXPECT_EQ(TerminalText(bytes), shown) << bytes;
}

// What `shell` prints for `printf %s TEXT`: the bytes it reads TEXT as.
std::optional<std::string> ShellReads(const char* shell, const std::string& text,
                                      const TempDir& scratch) {
  const std::string out = (scratch / "out").string();
  std::string script = "printf %s " + text;
  std::string name = shell, flag = "-c";
  char* argv[] = {name.data(), flag.data(), script.data(), nullptr};
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  int status = -1;
  if (posix_spawn(&pid, shell, &files, nullptr, argv, environ) == 0) ::waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&files);
  if (status != 0) return std::nullopt;
  return ReadBytes(out);
}

TEST(PastableText, APathAShellReadsBackAsTheSameBytes) {
  const std::pair<std::string, std::string> cases[] = {
      // Printable UTF-8 is the path itself, blanks and quotes and all.
      {"/srv/Gr\xc3\xbc\xc3\x9f e/it's", "/srv/Gr\xc3\xbc\xc3\x9f e/it's"},
      {"/home/\xed\x95\x9c \xf0\x9f\x93\x81", "/home/\xed\x95\x9c \xf0\x9f\x93\x81"},
      {"", ""},
      // A newline would end the pasted command and run the rest.
      {"/tmp/a\nrm -rf ~", "$'/tmp/a\\x0arm -rf ~'"},
      {"/tmp/bad\xff\xfe", "$'/tmp/bad\\xff\\xfe'"},
      {"/tmp/esc\x1b[31m red", "$'/tmp/esc\\x1b[31m red'"},
      {"/tmp/c1 \xc2\x9b", "$'/tmp/c1 \\xc2\\x9b'"},
      {std::string("/tmp/nul\0", 9), "$'/tmp/nul\\x00'"},
      // Inside the quotes "'" and "\\" are escaped; a digit after an
      // escape stays a digit; umlauts stay as they are.
      {"/tmp/it's \\ \x7f"
       "12 \xc3\xa4",
       "$'/tmp/it\\'s \\\\ \\x7f12 \xc3\xa4'"},
  };
  const TempDir scratch;
  const bool bash = ::access("/bin/bash", X_OK) == 0;
  for (const auto& [bytes, text] : cases) {
    SCOPED_TRACE(TerminalText(bytes));
    EXPECT_EQ(PastableText(bytes), text);
    // The quoted form is read back (no shell holds a NUL byte in a word);
    // the path itself is pasted where a path goes, as a file manager's is.
    if (bash && text.rfind("$'", 0) == 0 && bytes.find('\0') == std::string::npos) {
      EXPECT_EQ(ShellReads("/bin/bash", text, scratch), bytes);
    }
  }
  if (!bash) GTEST_SKIP() << "no bash to read the texts back";
}

}  // namespace
}  // namespace dw::testing
