#include "platform/Forms.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QIcon>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>
#include <cstdlib>

#include "platform/Controls.h"
#include "platform/Session.h"
#include "platform/SystemSetup.h"
#include "platform/media/DecoderLibrary.h"
#include "platform/media/StartupOpen.h"

TApplication* Application = nullptr;

TApplication::TApplication(int& argc, char** argv) {
    // Before Qt, which starts threads: the helper that answers the program's first open.
    helped_ = StartupOpen::Begin();
    if (QCoreApplication::instance() == nullptr) app_ = StartQt(argc, argv);
    Application = this;
    title_ = TitleFromFileName(ProgramFile());
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QString(":/problab/icons/%1/problab.png").arg(size), QSize(size, size));
    // After the icon, which has Qt load its image format plugins: while the decoder's module and
    // FFmpeg's libraries load, every other load of a library waits for them. With the helper,
    // once the main window is shown (Run).
    if (!helped_) DecoderLibrary::Preload(QCoreApplication::applicationDirPath());
    RegisterTahoma();
    QApplication::setPalette(DesignedPalette());
    if (!icon.isNull()) QApplication::setWindowIcon(icon);
    // The main window decides when the program ends, not the last visible window.
    QApplication::setQuitOnLastWindowClosed(false);
}

TApplication::~TApplication() {
    // In the reverse order of their creation, as the original platform's application destroys
    // the forms it owns.
    while (!forms_.empty()) forms_.pop_back();
    if (Application == this) Application = nullptr;
}

QString TApplication::TitleFromFileName(const QString& path) {
    QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.indexOf('.');
    if (dot >= 0) name.truncate(dot);
    return name.left(1) + name.mid(1).toLower();
}

int TApplication::Run() {
    if (mainForm_ == nullptr) return 0;
    ShowMainForm(mainForm_);
    // While the window system maps the window and has it painted.
    if (helped_) QTimer::singleShot(0, [] { DecoderLibrary::Preload(QCoreApplication::applicationDirPath()); });
    return QApplication::exec();
}

void TApplication::Terminate() { EndProgram(0); }

void TApplication::RunHandler(const std::function<void()>& handler) {
    ++handlerDepth_;
    try {
        handler();
    } catch (const Exception& e) {
        HandleException(e);
    } catch (const std::exception& e) {
        // Qt's event code must never see an exception, whatever its kind.
        HandleException(Exception(e.what()));
    }
    if (--handlerDepth_ == 0 && closeDeferred_) {
        closeDeferred_ = false;
        if (mainForm_ != nullptr) mainForm_->close();
    }
}

QString TApplication::ExceptionBoxText(const Exception& e) {
    QString text = QString::fromStdString(e.Message());
    if (!text.isEmpty() && text.back().unicode() > '.') text += '.';
    return text;
}

void TApplication::HandleException(const Exception& e) {
    if (dynamic_cast<const EAbort*>(&e) != nullptr) return;
    Show({Title(), ExceptionBoxText(e)});
}

void TApplication::Show(const TMessageBox& box) {
    if (boxHook_) {
        boxHook_(box);
        return;
    }
    if (InHandler()) DropQueuedInput();
    QMessageBox message(box.StopIcon ? QMessageBox::Critical : QMessageBox::NoIcon, box.Title, box.Text,
                        QMessageBox::Ok);
    message.setWindowModality(Qt::ApplicationModal);
    message.exec();
}

// Input given while a handler waited in an event loop that excludes user input (a media open,
// a count on a worker thread) is still queued. The box's loop would hand it to the windows
// behind the box, which drop it while the box is up, and a close of the main window with it.
// So take it before the box: the input is dropped as the box would drop it, and a close
// reaches the main form, which defers it until the handler returns.
void TApplication::DropQueuedInput() {
    struct Dropper : QObject {
        bool eventFilter(QObject*, QEvent* event) override {
            return event->isInputEvent() || event->type() == QEvent::Shortcut;
        }
    } dropper;
    qApp->installEventFilter(&dropper);
    QCoreApplication::processEvents();
    qApp->removeEventFilter(&dropper);
}

TForm::TForm(QWidget* parent) : QMainWindow(parent, Qt::Window) {}

TForm::~TForm() = default;

void TForm::SetVisible(bool visible) {
    // Showing a window that is already visible neither raises nor activates it.
    if (visible == isVisible()) return;
    // Qt drops a closed window's native window, and the window manager would place the new
    // one anew: put it back where the user last had it, at the size they gave it.
    if (visible && !placement_.isEmpty()) restoreGeometry(placement_);
    setVisible(visible);
    if (visible) activateWindow();
}

void TForm::Repaint() { repaint(); }

void TForm::Announce(const QString& text) {
    announcement_ = text;
    // Queued, so that the screen reader hears the window's other changes first, and the focus
    // that comes with its activation.
    if (isActiveWindow()) QMetaObject::invokeMethod(this, &TForm::SayAnnouncement, Qt::QueuedConnection);
}

void TForm::SayAnnouncement() {
    if (announcement_.isEmpty() || !isActiveWindow()) return;
    if (announcer_ == nullptr) announcer_ = new TAnnouncement(centralWidget() != nullptr ? centralWidget() : this);
    announcer_->Say(announcement_);
    announcement_.clear();
}

bool TForm::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate && !announcement_.isEmpty())
        QMetaObject::invokeMethod(this, &TForm::SayAnnouncement, Qt::QueuedConnection);
    return QMainWindow::event(event);
}

int TForm::ClientWidth() const { return centralWidget() ? centralWidget()->width() : width(); }
int TForm::ClientHeight() const { return centralWidget() ? centralWidget()->height() : height(); }

void TForm::Loaded() {
    QWidget* client = centralWidget();
    const auto controls = findChildren<QWidget*>();

    // Fonts are stored by pixel height, as designed for a 96 dpi screen.
    for (QWidget* w : QList<QWidget*>{this} + controls) {
        const QVariant height = w->property("FontHeight");
        if (!height.isValid()) continue;
        QFont font = w->font();
        font.setPixelSize(std::abs(height.toInt()));
        w->setFont(font);
    }
    // Colours stored by name: a control's own fill, and the colour of its text.
    for (QWidget* w : controls) {
        const QString fill = w->property("Color").toString(), text = w->property("FontColor").toString();
        if (fill.isEmpty() && text.isEmpty()) continue;
        QPalette palette = w->palette();
        if (!fill.isEmpty()) palette.setColor(QPalette::Base, NamedColor(fill, palette));
        if (!text.isEmpty()) palette.setColor(QPalette::WindowText, NamedColor(text, palette));
        w->setPalette(palette);
    }

    for (QWidget* w : controls)
        if (auto* component = dynamic_cast<TComponent*>(w)) component->ResolveReferences(this);

    designClient_ = QSize(property("ClientWidth").toInt(), property("ClientHeight").toInt());
    if (!designClient_.isEmpty()) {
        const int menuHeight = menuWidget() != nullptr ? menuWidget()->sizeHint().height() : 0;
        if (client != nullptr) client->resize(designClient_);
        resize(designClient_.width(), designClient_.height() + menuHeight);
    }
    if (client != nullptr) {
        for (QWidget* w : client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            const QString anchors = w->property("Anchors").toString();
            if (anchors.isEmpty()) continue;
            anchored_.push_back({w, w->geometry(), anchors.contains("akLeft"), anchors.contains("akTop"),
                                 anchors.contains("akRight"), anchors.contains("akBottom")});
        }
        client->installEventFilter(this);
    }

    for (QWidget* w : controls)
        if (auto* component = dynamic_cast<TComponent*>(w)) component->Loaded();
}

void TForm::RunCreate(const std::function<void()>& handler) { Application->RunHandler(handler); }

void TForm::ApplyAnchors() {
    const QSize client = centralWidget()->size();
    const int dw = client.width() - designClient_.width();
    const int dh = client.height() - designClient_.height();
    for (const Anchored& a : anchored_) {
        if (a.control.isNull()) continue;
        QRect r = a.design;
        // Anchored on both sides: the control stretches; on the far side only: it moves.
        if (a.right && a.left)
            r.setWidth(std::max(0, r.width() + dw));
        else if (a.right)
            r.moveLeft(r.left() + dw);
        if (a.bottom && a.top)
            r.setHeight(std::max(0, r.height() + dh));
        else if (a.bottom)
            r.moveTop(r.top() + dh);
        a.control->setGeometry(r);
    }
}

bool TForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == centralWidget() && event->type() == QEvent::Resize && !designClient_.isEmpty()) ApplyAnchors();
    return QMainWindow::eventFilter(watched, event);
}

void TForm::showEvent(QShowEvent* event) {
    // The menu bar's height is known only once the window's layout has placed it, just before
    // the window first appears (on Windows it can differ from its size hint by a pixel or
    // two): the client area keeps its designed height whatever the style makes of the menu.
    if (!clientSized_ && !designClient_.isEmpty() && centralWidget() != nullptr) {
        clientSized_ = true;
        const int missing = designClient_.height() - centralWidget()->height();
        if (missing != 0) resize(width(), height() + missing);
    }
    QMainWindow::showEvent(event);
}

void TForm::closeEvent(QCloseEvent* event) {
    const bool main = Application != nullptr && Application->MainForm() == this;
    if (main && Application->InHandler()) {
        event->ignore();
        Application->DeferClose();
        return;
    }
    event->accept();  // no window asks before it closes
    if (main)
        Application->Terminate();
    else
        placement_ = saveGeometry();
}
