// Which media backend and which decoding hardware the program asks Qt for on Linux, before the
// application object exists: FFmpeg where Qt has it, no hardware probe, a user's own choice kept,
// and no notes of Qt's media layer at every start.
#include <QtTest>

#include <QLibraryInfo>

#include "platform/SystemSetup.h"

namespace {

constexpr const char* kSettings[] = {"QT_MEDIA_BACKEND", "QT_FFMPEG_DECODING_HW_DEVICE_TYPES",
                                     "QT_FFMPEG_ENCODING_HW_DEVICE_TYPES"};

// A setting as the program leaves it: "(unset)" when it is not set at all.
QString Setting(const char* name) {
    return qEnvironmentVariableIsSet(name) ? qEnvironmentVariable(name) : QString("(unset)");
}

}  // namespace

class TestMediaBackend : public QObject {
    Q_OBJECT
private slots:
    void chosen_data() {
        QTest::addColumn<QStringList>("given");     // the three settings as the user set them
        QTest::addColumn<QStringList>("expected");  // and as the program leaves them
        // This Qt's own FFmpeg backend, where its plugin folder has it.
        const QString ffmpeg = QFile::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                                             "/multimedia/libffmpegmediaplugin.so")
                                   ? "ffmpeg"
                                   : "(unset)";
        QTest::newRow("nothing set") << QStringList{"(unset)", "(unset)", "(unset)"} << QStringList{ffmpeg, "", ""};
        QTest::newRow("an empty backend is none chosen")
            << QStringList{"", "(unset)", "(unset)"} << QStringList{ffmpeg == "ffmpeg" ? ffmpeg : "", "", ""};
        QTest::newRow("the user's backend")
            << QStringList{"gstreamer", "(unset)", "(unset)"} << QStringList{"gstreamer", "", ""};
        QTest::newRow("the user's decoding hardware")
            << QStringList{"(unset)", "vaapi", "(unset)"} << QStringList{ffmpeg, "vaapi", ""};
        QTest::newRow("the user's empty list") << QStringList{"(unset)", "", "cuda"} << QStringList{ffmpeg, "", "cuda"};
    }
    void chosen() {
        QFETCH(QStringList, given);
        QFETCH(QStringList, expected);
        for (int i = 0; i < 3; ++i) {
            if (given[i] == "(unset)")
                qunsetenv(kSettings[i]);
            else
                qputenv(kSettings[i], given[i].toUtf8());
        }
        ChooseMediaBackend();
        QStringList left;
        for (const char* name : kSettings) left << Setting(name);
        QCOMPARE(left, expected);
    }
    // The notes Qt's media layer writes at every start are left out; its warnings are not, nor
    // the notes of the rest of Qt.
    void notes_data() {
        QTest::addColumn<QString>("category");
        QTest::addColumn<bool>("info");
        QTest::addColumn<bool>("warning");
        QTest::newRow("FFmpeg's version and hardware") << "qt.multimedia.ffmpeg" << false << true;
        QTest::newRow("the hardware decoder not found") << "qt.multimedia.playbackengine.codec" << false << true;
        QTest::newRow("another part of Qt") << "qt.qpa.xcb" << true << true;
    }
    void notes() {
        QFETCH(QString, category);
        QFETCH(bool, info);
        QFETCH(bool, warning);
        ChooseMediaBackend();
        const QByteArray name = category.toUtf8();
        const QLoggingCategory made(name.constData());
        QCOMPARE(made.isInfoEnabled(), info);
        QCOMPARE(made.isWarningEnabled(), warning);
    }
};

QTEST_MAIN(TestMediaBackend)
#include "tst_mediabackend.moc"
