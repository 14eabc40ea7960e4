// Moving a list row's folder to the trash: the desktop's trash as the
// freedesktop.org specification keeps it (QFile::moveToTrash), never a
// permanent delete. Where it cannot go to a trash (none on its file system
// that can be used, a name the trash cannot hold), nothing is deleted.
#pragma once

#include <string>

#include "engine/language.h"

namespace dw {

struct TrashOutcome {
  bool moved = false;
  // When not moved: the name is not UTF-8, which the trash cannot be handed
  // (Qt names files by text), or why, as the system says it ("" unknown).
  bool nameNotText = false;
  std::string reason;
};

// Moves the folder path (bytes) to the trash.
TrashOutcome MoveFolderToTrash(const std::string& path);

// The question before: "Move this folder to the trash?", the folder, and
// its files and megabytes as the row shows them.
std::string TrashQuestionText(Language language, const std::string& shownPath,
                              const std::string& files, const std::string& megabytes);
// The title of the question and the row menu's entry: "Move to Trash" /
// "In den Papierkorb verschieben".
std::string MoveToTrashText(Language language);
// A folder that did not go to the trash: says that nothing was deleted.
std::string NotMovedToTrashText(Language language, const std::string& shownPath,
                                const TrashOutcome& outcome);

}  // namespace dw
