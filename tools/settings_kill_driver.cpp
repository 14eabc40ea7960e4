// Writes the settings file over and over until it is killed;
// tools/settings-kill-experiment kills it at random moments and looks for
// scratch files it left behind. Not part of the program.
#include <cstdio>
#include <string>

#include "base/settings.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: settings-kill-driver SETTINGS-FILE\n");
    return 2;
  }
  const dw::ProfileFile file{argv[1]};
  file.WriteOrThrow("Script", "Pfad0", std::string(2000, 'p'));
  std::printf("ready\n");
  std::fflush(stdout);
  for (int i = 0;; ++i) file.WriteOrThrow("LetzterPfad", "Pfad", "/srv/" + std::to_string(i));
}
