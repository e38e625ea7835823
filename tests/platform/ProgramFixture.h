// Starts the program's windows in-process, in a scratch working directory that holds the two
// videos (or not), and collects the boxes the application would show.
#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <vector>

#include "forms/Unit1.h"
#include "forms/Unit2.h"
#include "forms/Unit3.h"
#include "forms/Unit4.h"
#include "platform/Forms.h"

// The offscreen platform warns about every top-level window it cannot size-hint; that says
// nothing about the program.
inline void QuietOffscreenWarnings() {
    static QtMessageHandler previous = nullptr;
    static bool installed = false;
    if (installed) return;
    installed = true;
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (text.contains("does not support propagateSizeHints")) return;
        previous(type, context, text);
    });
}

class ProgramFixture {
public:
    enum Videos { WithVideos, WithoutVideos };

    explicit ProgramFixture(Videos videos = WithVideos) {
        QuietOffscreenWarnings();
        previousDir_ = QDir::currentPath();
        QDir::setCurrent(dir_.path());
        if (videos == WithVideos) {
            for (const char* name : {"Руб.wmv", "Куб.wmv"})
                QFile::copy(QString::fromUtf8(PROBLAB_VIDEO_DIR "/") + QString::fromUtf8(name),
                            QString::fromUtf8(name));
        }
        static int argc = 1;
        static char name[] = "problab";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<TApplication>(argc, argv);
        app_->SetMessageBoxHook([this](const TMessageBox& box) { boxes.push_back(box); });
    }

    ~ProgramFixture() {
        app_.reset();
        Form1 = nullptr;
        Form2 = nullptr;
        Form3 = nullptr;
        Form4 = nullptr;
        QDir::setCurrent(previousDir_);
    }

    // The four windows in their order, as the program's entry creates them, then the main
    // window shown.
    void Start() {
        Application->CreateForm(Form1);
        Application->CreateForm(Form2);
        Application->CreateForm(Form3);
        Application->CreateForm(Form4);
        Form1->show();
        Form1->activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
    }

    QString Path(const QString& name) const { return dir_.filePath(name); }

    std::vector<TMessageBox> boxes;

private:
    QTemporaryDir dir_;
    QString previousDir_;
    std::unique_ptr<TApplication> app_;
};

inline QString Utf8(const char* text) { return QString::fromUtf8(text); }
