// Saves one 5,000-row list to a report file over and over until it is
// killed; tools/report-kill-experiment kills it at random moments and looks
// at what the file ends with. Not part of the program.
#include <cstdio>
#include <string>

#include "engine/report.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: report-kill-driver REPORT ROWS\n");
    return 2;
  }
  dw::ListSnapshot list{"/srv/archive", "Total: 12,345.67 Megabyte in 98,765 Files", {}};
  const int rows = std::stoi(argv[2]);
  for (int r = 0; r < rows; ++r) {
    list.rows.push_back({"/srv/archive/project-" + std::to_string(r) + "/sources and notes",
                         std::to_string(r % 977), "1,234.56", "0.02"});
  }
  dw::ReportWriter writer;
  writer.Create(argv[1]);
  // The block length first, so the caller can tell whole blocks from cut ones.
  std::printf("%zu\n",
              dw::ReportBlock(dw::Language::English, list, "12/24/2023 6:05:09 PM").size());
  std::fflush(stdout);
  for (;;) writer.Append(dw::ReportBlock(dw::Language::English, list, "12/24/2023 6:05:09 PM"));
}
