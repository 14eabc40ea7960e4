#pragma once
#include <string_view>

namespace dw {

// Every language decision compares the stored code with "D": "D" is German,
// any other code (including "E") English.
enum class Language { German, English };

inline Language LanguageFromCode(std::string_view code) {
  return !code.empty() && code.front() == 'D' ? Language::German : Language::English;
}
inline const char* LanguageCode(Language l) {
  return l == Language::German ? "D" : "E";
}

// Picks the German or the English text.
inline const char* Tr(Language l, const char* german, const char* english) {
  return l == Language::German ? german : english;
}

inline constexpr const char* kVersionText = "2.0a";

// "Speicherverbrauch im Baum" / "Used Diskspace in Directory": the title of
// the resource guard's, the script run's and the report's message boxes.
inline const char* ProgramTitle(Language l) {
  return Tr(l, "Speicherverbrauch im Baum", "Used Diskspace in Directory");
}

}  // namespace dw
