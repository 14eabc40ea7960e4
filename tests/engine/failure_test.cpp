/*
 * Checks that errno values from directory calls turn into the program's own error numbers, and
 * that a Failure made from ENOENT carries the matching message text.
 */
#include "engine/failure.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace dw {
namespace {

TEST(ErrorNumbers, DirectoryFailuresMapOntoTheProgramsNumbers) {
  struct Case {
    int errnoValue;
    int number;
  };
  for (Case c : {Case{ENOENT, 76}, Case{EACCES, 70}, Case{ENOSPC, 61}, Case{EIO, 57},
                 Case{ENXIO, 68}, Case{EMFILE, 67}}) {
    EXPECT_EQ(ErrorNumberFromErrno(c.errnoValue), c.number) << c.errnoValue;
  }
  EXPECT_EQ(Failure::FromErrno(ENOENT).text(), "Path not found");
}

}  // namespace
}  // namespace dw
