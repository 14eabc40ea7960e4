// Every message box and file dialog goes through this interface, so that
// tests can answer them without a person.
#pragma once

#include <optional>
#include <string>

namespace dw {

enum class Buttons { Ok, OkCancel, RetryCancel };
enum class Answer { Ok, Cancel, Retry };

struct SaveDialogRequest {
  std::string title;
  std::string directory;      // where the dialog starts
  std::string filter;         // "Text-Dateien (*.txt)"
  std::string defaultSuffix;  // "txt"
};

class Prompt {
 public:
  virtual ~Prompt() = default;
  // A modal message box. An empty title means the application's default.
  virtual Answer Message(const std::string& text, const std::string& title, Buttons buttons,
                         bool stopIcon) = 0;
  // The save dialog (asks before overwriting); nullopt when cancelled.
  virtual std::optional<std::string> SaveFile(const SaveDialogRequest& request) = 0;
};

}  // namespace dw
