// Failures carry an error number and a text. The numbering is the one the
// program's messages and handlers use (68 device unavailable, 76 path not
// found, ...); one table maps errno onto it.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace dw {

namespace err {
inline constexpr int kInvalidCall = 5;
inline constexpr int kOverflow = 6;
inline constexpr int kOutOfMemory = 7;
inline constexpr int kSubscriptOutOfRange = 9;
inline constexpr int kTypeMismatch = 13;
inline constexpr int kInternalError = 51;
inline constexpr int kBadFileName = 52;
inline constexpr int kFileNotFound = 53;
inline constexpr int kBadFileMode = 54;
inline constexpr int kDeviceIo = 57;
inline constexpr int kDiskFull = 61;
inline constexpr int kTooManyFiles = 67;
inline constexpr int kDeviceUnavailable = 68;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kDiskNotReady = 71;
inline constexpr int kPathFileAccess = 75;
inline constexpr int kPathNotFound = 76;
inline constexpr int kObjectRequired = 424;
}  // namespace err

// The text shown for an error number ("Path not found" for 76); an unknown
// number gives "Application-defined or object-defined error".
std::string ErrorText(int number);

// Maps an errno value onto the program's error numbers.
int ErrorNumberFromErrno(int errnoValue);

// Thrown inside a procedure with a handler; the handler reports it.
class Failure : public std::exception {
 public:
  Failure(int number, std::string text) : number_(number), text_(std::move(text)) {}
  explicit Failure(int number) : Failure(number, ErrorText(number)) {}
  static Failure FromErrno(int errnoValue);
  int number() const { return number_; }
  const std::string& text() const { return text_; }
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  int number_;
  std::string text_;
};

// The one place that shows unexpected failures (the message box lives in the
// shell; tests record the calls).
class ErrorReporter {
 public:
  virtual ~ErrorReporter() = default;
  virtual void ReportError(std::string_view procedure, int number, long statement,
                           std::string_view text) = 0;
};

// Reports the exception being handled (call it only inside a catch block)
// the way Guarded does: a Failure with its own number and text, bad_alloc as
// 7, anything else as 51.
void ReportActiveException(ErrorReporter& reporter, std::string_view procedure, long statement);

// Runs body; a Failure, std::bad_alloc or other std::exception escaping it is
// reported under procedure with the last statement number body stored in
// `statement` (0 when it stored none). Returns false when something was
// reported. body has the signature void(long& statement).
template <class Body>
bool Guarded(ErrorReporter& reporter, std::string_view procedure, Body&& body);

}  // namespace dw

#include "engine/failure_inl.h"
