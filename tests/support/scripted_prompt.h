// Test double for the prompt interface: records every message box and answers
// from a queue (Ok when the queue is empty), and answers save dialogs from
// another queue (cancel when empty).
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "base/prompt.h"
#include "base/resource_guard.h"

namespace dw::testing {

struct ShownMessage {
  std::string text;
  std::string title;
  Buttons buttons;
  bool stopIcon;
};

class ScriptedPrompt : public Prompt {
 public:
  std::deque<Answer> answers;
  std::deque<std::optional<std::string>> files;
  std::vector<ShownMessage> shown;
  std::vector<SaveDialogRequest> dialogs;

  Answer Message(const std::string& text, const std::string& title, Buttons buttons,
                 bool stopIcon) override {
    shown.push_back({text, title, buttons, stopIcon});
    if (answers.empty()) return Answer::Ok;
    Answer a = answers.front();
    answers.pop_front();
    return a;
  }
  std::optional<std::string> SaveFile(const SaveDialogRequest& request) override {
    dialogs.push_back(request);
    if (files.empty()) return std::nullopt;
    auto f = files.front();
    files.pop_front();
    return f;
  }
};

class FixedFreeResources : public FreeResourceSource {
 public:
  explicit FixedFreeResources(int value) : percent(value) {}
  int FreePercent() override { return percent; }
  int percent;
};

}  // namespace dw::testing
