// Saves one list of ROWS rows to a report file over and over until it is
// killed; tools/report-kill-experiment signals it at random moments and
// looks at what the file ends with. --idle-thread starts a second thread that
// only waits, as a window system's does. Not part of the program.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <thread>

#include "engine/report.h"

int main(int argc, char** argv) {
  const bool idleThread = argc == 4 && std::string_view(argv[3]) == "--idle-thread";
  if (argc != 3 && !idleThread) {
    std::fprintf(stderr, "usage: report-kill-driver REPORT ROWS [--idle-thread]\n");
    return 2;
  }
  if (idleThread) {
    std::thread([] {
      for (;;) ::pause();
    }).detach();
  }
  dw::ListSnapshot list{"/srv/archive", "Total: 12,345.67 Megabyte in 98,765 Files", {}};
  const int rows = std::stoi(argv[2]);
  for (int r = 0; r < rows; ++r) {
    list.rows.push_back({"/srv/archive/project-" + std::to_string(r) + "/sources and notes",
                         std::to_string(r % 977), "1,234.56", "0.02"});
  }
  dw::ReportWriter writer;
  writer.Create(argv[1]);
  // Made once, so that nearly all the time goes into writing it.
  const std::string block = dw::ReportBlock(dw::Language::English, list, "12/24/2023 6:05:09 PM");
  // The block length first, so the caller can tell whole blocks from cut ones.
  std::printf("%zu\n", block.size());
  std::fflush(stdout);
  for (;;) writer.Append(block, dw::Language::English);
}
