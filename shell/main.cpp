// The desktop program, and its modes without a window. The window is a
// program of its own, dirweigh-window, which this one becomes when it is to
// open one: the modes without a window then load Qt Core alone, where the
// GUI libraries' start-up alone cost a report of /usr a quarter of its scan.
#include <unistd.h>

#include <QCoreApplication>
#include <cerrno>
#include <cstdio>
#include <string>

#include "base/settings.h"
#include "engine/failure.h"
#include "shell/command_line.h"
#include "shell/headless_report.h"

namespace {

// Replaces this process with the window program, found beside this one (a
// build folder) or where it is installed, with the same arguments; returns
// only when neither can be run, with the errno of the last try.
int BecomeWindow(char** argv) {
  std::string self(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size());
  self.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  const std::string folder = self.substr(0, self.rfind('/') + 1);
  int error = ENOENT;
  for (const char* program : {"dirweigh-window", DIRWEIGH_WINDOW_FROM_BIN}) {
    ::execv((folder + program).c_str(), argv);
    if (errno != ENOENT || error == ENOENT) error = errno;
  }
  return error;
}

}  // namespace

int main(int argc, char** argv) {
  // Read before any application object: only the window needs a display.
  const dw::CommandLine line = dw::ParseCommandLine(argc, argv);
  if (line.action == dw::CommandLine::Action::Window) {
    const int error = BecomeWindow(argv);
    std::fputs(("dirweigh: the window program cannot be started: " +
                dw::Failure::FromErrno(error).text() + "\n")
                   .c_str(),
               stderr);
    return dw::exit_code::kFailed;
  }
  QCoreApplication app(argc, argv);
  const dw::ProfileFile settings(dw::DefaultSettingsPath());
  dw::HeadlessOutput io = dw::TerminalOutput();
  const int code = dw::RunWithoutWindow(line, settings, io);
  if (code == dw::exit_code::kInterrupted) dw::EndByInterrupt();
  return code;
}
