#include "shell/application.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace dw {

void NameApplication() {
  QGuiApplication::setApplicationName(kProgramName);
  // The installed desktop entry, so that docks find its name and icon.
  QGuiApplication::setDesktopFileName("io.github.dirweigh.Dirweigh");
}

namespace {
constexpr char kQtTranslator[] = "dwQtTranslations";

// The handler before NoDisplayExit, and what came while it lived.
QtMessageHandler previousHandler = nullptr;
struct HeldMessage {
  QtMsgType type;
  QString file, function, category, text;
  int line;
};
std::vector<HeldMessage>* heldMessages = nullptr;

void HoldOrExit(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    // Qt's own lines (a plugin that "could be initialized", the plugins
    // there are) say nothing to someone who started a window without one.
    std::fputs("dirweigh: no display to open the window on (--report and --csv need none)\n",
               stderr);
    std::fflush(stderr);
    std::_Exit(1);
  }
  if (heldMessages != nullptr) {
    heldMessages->push_back(
        {type, context.file, context.function, context.category, text, context.line});
  }
}
}  // namespace

NoDisplayExit::NoDisplayExit() {
  heldMessages = new std::vector<HeldMessage>;
  previousHandler = qInstallMessageHandler(HoldOrExit);
}

NoDisplayExit::~NoDisplayExit() {
  qInstallMessageHandler(previousHandler);
  std::unique_ptr<std::vector<HeldMessage>> held(heldMessages);
  heldMessages = nullptr;
  for (const HeldMessage& m : *held) {
    const QByteArray file = m.file.toUtf8(), function = m.function.toUtf8(),
                     category = m.category.toUtf8();
    const QMessageLogContext context(m.file.isNull() ? nullptr : file.constData(), m.line,
                                     m.function.isNull() ? nullptr : function.constData(),
                                     m.category.isNull() ? nullptr : category.constData());
    qt_message_output(m.type, context, m.text);
  }
}

void InstallQtTranslations(const QLocale& locale) {
  QCoreApplication* app = QCoreApplication::instance();
  // Two installed translations would let the earlier one answer whatever
  // the later one lacks.
  for (QTranslator* old :
       app->findChildren<QTranslator*>(kQtTranslator, Qt::FindDirectChildrenOnly)) {
    QCoreApplication::removeTranslator(old);
    delete old;
  }
  auto qt = std::make_unique<QTranslator>();
  qt->setObjectName(kQtTranslator);
  if (!qt->load(locale, "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) return;
  qt->setParent(app);
  QCoreApplication::installTranslator(qt.release());
}

void InstallQtTranslations(Language language) {
  InstallQtTranslations(language == Language::German
                            ? QLocale(QLocale::German, QLocale::Germany)
                            : QLocale(QLocale::English, QLocale::UnitedStates));
}

}  // namespace dw
