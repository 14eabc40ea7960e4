/*
 * Turns errno values and caught exceptions into the program's own error numbers and texts. An
 * errno passes through ErrorNumberFromErrno, and the Failure built from that number takes its text
 * from ErrorText. ReportActiveException ends the path by handing number, text and statement to the
 * reporter.
 */
#include "engine/failure.h"

#include <cerrno>
#include <new>

namespace dw {

std::string ErrorText(int number) {
  switch (number) {
    case err::kOverflow:
      return "Overflow";
    case err::kOutOfMemory:
      return "Out of memory";
    case err::kSubscriptOutOfRange:
      return "Subscript out of range";
    case err::kTypeMismatch:
      return "Type mismatch";
    case err::kInternalError:
      return "Internal error";
    case err::kBadFileName:
      return "Bad file name or number";
    case err::kFileNotFound:
      return "File not found";
    case err::kBadFileMode:
      return "Bad file mode";
    case err::kDeviceIo:
      return "Device I/O error";
    case err::kDiskFull:
      return "Disk full";
    case err::kTooManyFiles:
      return "Too many files";
    case err::kDeviceUnavailable:
      return "Device unavailable";
    case err::kPermissionDenied:
      return "Permission denied";
    case err::kDiskNotReady:
      return "Disk not ready";
    case err::kPathFileAccess:
      return "Path/File access error";
    case err::kPathNotFound:
      return "Path not found";
    default:
      return "Application-defined or object-defined error";
  }
}

// Several errno values share one number, so the original errno cannot be recovered from a Failure.
// A value without a case gets 75, the same as ESTALE and ELOOP.
int ErrorNumberFromErrno(int e) {
  switch (e) {
    case ENOENT:
    case ENOTDIR:
      return err::kPathNotFound;
    case ENAMETOOLONG:
      return err::kBadFileName;
    case EACCES:
    case EPERM:
    case EROFS:
      return err::kPermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return err::kDiskFull;
    case EMFILE:
    case ENFILE:
      return err::kTooManyFiles;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return err::kDeviceUnavailable;
    case ESTALE:
    case ELOOP:
      return err::kPathFileAccess;
    case EIO:
      return err::kDeviceIo;
    case ENOMEM:
      return err::kOutOfMemory;
    case EBADF:
    case EINVAL:
      return err::kBadFileMode;
    case EOVERFLOW:
      return err::kOverflow;
    default:
      return err::kPathFileAccess;
  }
}

// Rethrows the exception in flight so that the catch clauses can sort it by type; with none in
// flight, the bare throw ends the program. Failure and bad_alloc must stand before std::exception,
// their base, which would otherwise take both and report them as 51.
void ReportActiveException(ErrorReporter& reporter, std::string_view procedure, long statement) {
  try {
    throw;
  } catch (const Failure& f) {
    reporter.ReportError(procedure, f.number(), statement, f.text());
  } catch (const std::bad_alloc&) {
    reporter.ReportError(procedure, err::kOutOfMemory, statement, ErrorText(err::kOutOfMemory));
  } catch (const std::exception& e) {
    reporter.ReportError(procedure, err::kInternalError, statement, e.what());
  }
}

// ENOENT, for example, becomes 76 with the text "Path not found".
Failure Failure::FromErrno(int errnoValue) {
  return Failure(ErrorNumberFromErrno(errnoValue));
}

}  // namespace dw
