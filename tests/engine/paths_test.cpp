/*
 * Checks that NormalizePath joins relative paths to the base, lets absolute ones replace it, and
 * drops empty, dot and trailing parts; climbing past the top, as /a/b with ../../.. does, stops at
 * /.
 */
#include "engine/paths.h"

#include <gtest/gtest.h>

namespace dw {
namespace {

TEST(NormalizePath, ResolvesAgainstTheBase) {
  struct Case {
    const char* base;
    const char* path;
    const char* result;
  } cases[] = {
      {"/a/b", "c", "/a/b/c"},
      {"/a/b", "/x/./y/", "/x/y"},
      {"/a/b", "..", "/a"},
      {"/", "..", "/"},
      {"/a", "//x//y", "/x/y"},
      {"/a/b", "../../..", "/"},
      {"/a", "with space/", "/a/with space"},
      {"/a", "", "/a"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NormalizePath(c.base, c.path), c.result) << c.base << " + " << c.path;
  }
}

}  // namespace
}  // namespace dw
