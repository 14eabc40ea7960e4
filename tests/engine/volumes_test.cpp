// The sizes of volumes as people read them, and a volume's space read.
#include "engine/volumes.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace dw {
namespace {

TEST(FormatSize, TakesTheUnitThatKeepsTheNumberShort) {
  struct Case {
    std::uint64_t bytes;
    const char* english;
    const char* german;
  } cases[] = {
      {0, "0.00 MB", "0,00 MB"},
      {512'000'000, "512.00 MB", "512,00 MB"},
      {999'994'999, "999.99 MB", "999,99 MB"},
      {1'000'000'000, "1.00 GB", "1,00 GB"},
      {270'553'174'016, "270.55 GB", "270,55 GB"},
      {999'000'000'000, "999.00 GB", "999,00 GB"},
      {1'234'567'890'123, "1.23 TB", "1,23 TB"},
      {1'234'567'000'000'000, "1,234.57 TB", "1.234,57 TB"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatSize(c.bytes, EnglishNumbers()), c.english) << c.bytes;
    EXPECT_EQ(FormatSize(c.bytes, GermanNumbers()), c.german) << c.bytes;
  }
}

TEST(FreeOfSizeText, SaysTheFreeSpaceFirst) {
  // The fields are size, used and free. Used and free do not add up to the size: 250 less 230
  // would be 20 GB, so the expected 12.34 GB proves that the text takes `free` itself.
  const VolumeSpace space{250'000'000'000, 230'000'000'000, 12'340'000'000};
  EXPECT_EQ(FreeOfSizeText(space, Language::English, EnglishNumbers()),
            "12.34 GB free of 250.00 GB");
  EXPECT_EQ(FreeOfSizeText(space, Language::German, GermanNumbers()),
            "12,34 GB frei von 250,00 GB");
}

TEST(ReadSpace, GivesTheErrnoOfAPathThatIsNotThere) {
  VolumeSpace space;
  EXPECT_EQ(ReadSpace("/", space), 0);
  EXPECT_GT(space.size, 0u);
  EXPECT_LE(space.used, space.size);
  EXPECT_LE(space.free, space.size);
  // The error comes back as the return value, so the test needs no look at errno.
  EXPECT_EQ(ReadSpace("/no such folder here", space), ENOENT);
}

}  // namespace
}  // namespace dw
