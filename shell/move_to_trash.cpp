#include "shell/move_to_trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>

namespace dw {

TrashOutcome MoveFolderToTrash(const std::string& path) {
  const QByteArray bytes(path.data(), static_cast<qsizetype>(path.size()));
  const QString name = QFile::decodeName(bytes);
  // Qt names files by text: a name that is not UTF-8 would come back as
  // another name, which must never be what is moved.
  TrashOutcome outcome;
  if (QFile::encodeName(name) != bytes) {
    outcome.nameNotText = true;
    return outcome;
  }
  // The home trash lies in the data folder, which Qt does not create; the
  // base directory specification has it made, for the user alone, when missing.
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (!data.isEmpty() && !QFileInfo::exists(data)) {
    QDir().mkpath(data);
    QFile::setPermissions(data, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ExeOwner);
  }
  QFile folder(name);
  outcome.moved = folder.moveToTrash();
  // Without a trash directory it could create, Qt fails without an error.
  if (!outcome.moved && folder.error() != QFileDevice::NoError) {
    outcome.reason = folder.errorString().toStdString();
  }
  return outcome;
}

std::string TrashQuestionText(Language language, const std::string& shownPath,
                              const std::string& files, const std::string& megabytes) {
  return std::string(Tr(language, "Diesen Ordner in den Papierkorb verschieben?\n\n",
                        "Move this folder to the trash?\n\n")) +
         shownPath + "\n\n" + files + Tr(language, " Dateien, ", " files, ") + megabytes + " MB";
}

std::string MoveToTrashText(Language language) {
  return Tr(language, "In den Papierkorb verschieben", "Move to Trash");
}

std::string NotMovedToTrashText(Language language, const std::string& shownPath,
                                const TrashOutcome& outcome) {
  if (outcome.nameNotText) {
    return std::string(Tr(language,
                          "Der Name dieses Ordners ist kein gültiges UTF-8 und kann dem "
                          "Papierkorb nicht übergeben werden; es wurde nichts gelöscht.\n\n",
                          "This folder's name is not valid UTF-8 and cannot be handed to the "
                          "trash; nothing was deleted.\n\n")) +
           shownPath;
  }
  std::string text =
      std::string(Tr(language,
                     "Der Ordner konnte nicht in den Papierkorb verschoben werden; es wurde "
                     "nichts gelöscht.\nSein Dateisystem hat womöglich keinen Papierkorb, der "
                     "sich nutzen lässt.\n\n",
                     "The folder could not be moved to the trash; nothing was deleted.\nIts "
                     "file system may have no trash that can be used.\n\n")) +
      shownPath;
  if (!outcome.reason.empty()) {
    text += std::string(Tr(language, "\n\nGrund: ", "\n\nReason: ")) + outcome.reason;
  }
  return text;
}

}  // namespace dw
