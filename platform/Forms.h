// The application object and the form class: how the program's windows are created, shown,
// closed and destroyed, and the one place where every handler's failure is reported.
#pragma once

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "runtime/SysUtils.h"

using TObject = QObject;
using TNotifyEvent = std::function<void(TObject* Sender)>;

class TForm;
class TAnnouncement;

// A box the application shows: tests read it through TApplication::SetMessageBoxHook instead
// of having it block them.
struct TMessageBox {
    QString Title;
    QString Text;
    bool StopIcon = true;
    bool OwnerLess = true;
};

class TApplication : public QObject {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    // The program file's name without its folder, cut at its first dot, every character after
    // the first in lower case.
    QString Title() const { return title_; }
    static QString TitleFromFileName(const QString& path);

    // Creates a form, owned by the application; the first one created is the main form.
    // A failure while the form is built leaves `reference` null and propagates to the caller.
    template <class Form>
    void CreateForm(Form*& reference) {
        reference = nullptr;
        auto form = std::make_unique<Form>();
        reference = form.get();
        if (mainForm_ == nullptr) mainForm_ = reference;
        forms_.push_back(std::move(form));
    }
    TForm* MainForm() const { return mainForm_; }

    // Shows the main form and runs the message loop until the main form is closed.
    int Run();
    void Terminate();

    // Runs a handler; an exception it raises is reported and goes no further. A close of the
    // main form that arrives while a handler runs (a wait inside it lets the window system's
    // events in) is deferred until the outermost handler has returned.
    void RunHandler(const std::function<void()>& handler);
    bool InHandler() const { return handlerDepth_ > 0; }
    void DeferClose() { closeDeferred_ = true; }
    // EAbort is dropped; any other exception is shown with its message.
    void HandleException(const Exception& e);
    static QString ExceptionBoxText(const Exception& e);

    // The last-chance report of a failure during start-up: an owner-less box titled
    // "Application Error", and the same text on standard error with where the program looked
    // for its files, for a start from a terminal or with no one to press OK.
    void ShowStartupFailure(const Exception& e);
    static QString StartupFailureText(const Exception& e, const QString& moduleName);

    // The program's own data folder: share/problab beside the bin/ folder of an installed
    // program, otherwise (the build tree, a program unpacked into one folder) the program's
    // own folder.
    static QString DataFolder();
    // A relative name is looked up in the working directory first, then in the data folder;
    // a name found in neither, and an absolute name, come back as they are.
    static QString FindDataFile(const QString& name);

    void SetMessageBoxHook(std::function<void(const TMessageBox&)> hook) { boxHook_ = std::move(hook); }

private:
    // Makes Qt's application object; a start with no screen to show the windows on ends with
    // what the program needs, in place of Qt's advice to reinstall it.
    static std::unique_ptr<QApplication> StartQt(int& argc, char** argv);
    void Show(const TMessageBox& box);
    void DropQueuedInput();
    // Where files are looked up, in Russian and English, for standard error.
    static QString LookupText();

    std::unique_ptr<QApplication> app_;
    // Whether the start-up's helper answers the first open (media/StartupOpen.h).
    bool helped_ = false;
    int handlerDepth_ = 0;
    bool closeDeferred_ = false;
    QString title_;
    TForm* mainForm_ = nullptr;
    std::vector<std::unique_ptr<TForm>> forms_;
    std::function<void(const TMessageBox&)> boxHook_;
};

extern TApplication* Application;

inline std::int32_t StrToInt(const QString& text) { return StrToInt(text.toStdString()); }
inline QString IntToStr(std::int32_t value) { return QString::number(value); }

// A window built from its description. After setupUi the form calls Loaded(): references
// between components are resolved, the client area takes its designed size, anchors are
// recorded, and each component gets its loaded notification (a label fits its text, a
// player opens its file).
class TForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm(QWidget* parent = nullptr);
    ~TForm() override;

    bool Visible() const { return isVisible(); }
    void SetVisible(bool visible);
    // Hides a secondary window; ends the program for the main one.
    void Close() { close(); }
    // Invalidates the window and paints it before returning.
    void Repaint();

    int ClientWidth() const;
    int ClientHeight() const;

    // Has a screen reader read the text out, whatever control has the focus: once the event
    // that led here has been handled, and while this window is the active one; a window that is
    // not (the dialog that made the change still closing) says it when it is active again. A
    // newer text replaces one not yet said.
    void Announce(const QString& text);

protected:
    void Loaded();
    // The creation event, run through the application's failure reporting.
    void RunCreate(const std::function<void()>& handler);

    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SayAnnouncement();

    struct Anchored {
        QPointer<QWidget> control;
        QRect design;
        bool left, top, right, bottom;
    };
    void ApplyAnchors();

    QSize designClient_;
    bool clientSized_ = false;
    std::vector<Anchored> anchored_;
    QByteArray placement_;
    QString announcement_;
    TAnnouncement* announcer_ = nullptr;
};

// Connects a click (mouse, Space or Enter on a button; mouse or keyboard on a menu item) to a
// handler of the form, through the application's failure reporting.
template <class Form>
void SetOnClick(QAbstractButton* button, Form* form, void (Form::*handler)(TObject*)) {
    QObject::connect(button, &QAbstractButton::clicked, form,
                     [=] { Application->RunHandler([=] { (form->*handler)(button); }); });
}
template <class Form>
void SetOnClick(QAction* item, Form* form, void (Form::*handler)(TObject*)) {
    QObject::connect(item, &QAction::triggered, form,
                     [=] { Application->RunHandler([=] { (form->*handler)(item); }); });
}
