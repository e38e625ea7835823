// The application's last-chance report of a failure during start-up, for a student at the
// window and for a start from a terminal alike.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/Forms.h"
#include "platform/Session.h"

namespace {

// Qt ends a program that it cannot show on any screen with an abort and advice to reinstall it.
// Without a graphical session (a text console, a remote shell) that advice is wrong: the program
// says what it needs and ends like any other start that fails.
const char kNoGraphicalSession[] =
    "problab: программе нужен графический сеанс (X11 или Wayland), а открыть его не удалось;\n"
    "problab: запустите её с рабочего стола или укажите экран в DISPLAY или WAYLAND_DISPLAY.\n"
    "problab: the program needs a graphical session (X11 or Wayland) and could not open one;\n"
    "problab: start it from the desktop, or name a display in DISPLAY or WAYLAND_DISPLAY.\n";

QtMessageHandler qtMessageHandler = nullptr;

// What Qt says while it starts, held back until it is known whether it found a screen: without
// one, its warnings ("could not connect to display", advice to install xcb-cursor0 although it
// is installed) only say the same as the program's own message, less plainly.
struct HeldMessage {
    QtMsgType type;
    QByteArray file, function, category;
    int line;
    QString text;
};
std::mutex heldMutex;
std::vector<HeldMessage> held;

const char* OrNull(const QByteArray& text) { return text.isNull() ? nullptr : text.constData(); }

// Hands what was held to Qt's handler, in the order it came.
void ReleaseHeldMessages() {
    std::vector<HeldMessage> messages;
    {
        const std::lock_guard lock(heldMutex);
        messages.swap(held);
    }
    for (const HeldMessage& m : messages) {
        const QMessageLogContext context(OrNull(m.file), m.line, OrNull(m.function), OrNull(m.category));
        qtMessageHandler(m.type, context, m.text);
    }
}

void HoldWhileQtStarts(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg && text.contains("no Qt platform plugin could be initialized")) {
        std::fputs(kNoGraphicalSession, stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (type == QtFatalMsg) {
        // Any other end: everything Qt said before it may tell why.
        ReleaseHeldMessages();
        qtMessageHandler(type, context, text);
        return;
    }
    const std::lock_guard lock(heldMutex);
    held.push_back({type, QByteArray(context.file), QByteArray(context.function), QByteArray(context.category),
                    context.line, text});
}

// A platform that shows no windows at all: a box there waits for an OK that no one can give.
bool ShowsWindows() {
    const QString platform = QGuiApplication::platformName();
    return platform != "offscreen" && platform != "minimal";
}

}  // namespace

std::unique_ptr<QApplication> TApplication::StartQt(int& argc, char** argv) {
    qtMessageHandler = qInstallMessageHandler(HoldWhileQtStarts);
    auto app = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(qtMessageHandler);
    ReleaseHeldMessages();
    return app;
}

QString TApplication::StartupFailureText(const Exception& e, const QString& moduleName) {
    const QString message = QString::fromStdString(e.Message());
    const QString offset = QString("%1").arg(qulonglong(e.ExceptOffset()), 8, 16, QChar('0')).toUpper();
    return QString("Exception %1 in module %2 at %3.\r\n%4%5\r\n")
        .arg(QString::fromLatin1(e.ClassName()), moduleName, offset, message,
             !message.isEmpty() && !message.endsWith('.') ? QString(".") : QString());
}

QString TApplication::LookupText() {
    const QString cwd = QDir::currentPath(), data = DataFolder();
    return QString(
               "problab: файлы ищутся сначала в рабочей папке %1, затем в папке данных %2\n"
               "problab: files are looked up in the working directory %1, then in the data folder %2\n")
        .arg(cwd, data);
}

void TApplication::ShowStartupFailure(const Exception& e) {
    const QString text = StartupFailureText(e, QFileInfo(ProgramFile()).fileName());
    // Before the box, which waits for its OK.
    const QString report = "problab: " + QString(text).replace("\r\n", "\n") + LookupText();
    std::fputs(report.toUtf8().constData(), stderr);
    std::fflush(stderr);
    // Where no window can be seen, standard error is the whole report, and the program ends.
    if (!boxHook_ && !ShowsWindows()) return;
    Show({"Application Error", text});
    EndProgram(1);
}
