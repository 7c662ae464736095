/*
 * Checks the errno mapping through a table where several reasons may share a number, as ENOTDIR,
 * ENAMETOOLONG and ELOOP all give 3.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "runtime/platform/platform.h"

TEST(ErrorNumber, MapsPlatformReasonsToTheDocumentedNumbers) {
  struct Case {
    int error;
    uint16_t number;
  };
  const Case cases[] = {
      {EINVAL, 1},   {ENOENT, 2},   {ENOTDIR, 3},  {ENAMETOOLONG, 3}, {ELOOP, 3},
      {EMFILE, 4},   {ENFILE, 4},   {EACCES, 5},   {EPERM, 5},        {EISDIR, 5},
      {ETXTBSY, 5},  {EBADF, 6},    {ENOMEM, 8},   {EXDEV, 17},       {EPIPE, 29},
      {ENOSPC, 101}, {EDQUOT, 101}, {EFBIG, 101},  {EROFS, 150},      {ENXIO, 151},
      {ENODEV, 151}, {EBUSY, 152},  {ENOMEDIUM, 152}, {EMEDIUMTYPE, 157}, {EIO, 162},
      // Anything else is a general failure.
      {ENOTSOCK, 31}, {EOVERFLOW, 31}, {0, 31}, {99999, 31},
  };
  for (const Case& c : cases) {
    // The cast lets the table pass values that are no errno name, 0 and 99999, which must give 31.
    EXPECT_EQ(platform::ErrorNumberOf(static_cast<platform::OsError>(c.error)), c.number) << "errno " << c.error;
  }
}
