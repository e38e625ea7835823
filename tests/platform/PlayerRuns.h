// Runs of the main window as a student clicks them, in-process, and what each one gave; and
// the video files such runs need besides the two the program comes with.
#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QtTest>
#include <algorithm>
#include <filesystem>
#include <vector>

#include "ProgramFixture.h"

// Both videos are 3 s long; a video that played from its beginning to its end reports at
// least this position.
constexpr qint64 kVideoEndMs = 2900;

// The coin is golden; the die is white with red pips.
inline QString VideoIn(const QImage& frame) {
    int gold = 0, red = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            const QColor c = frame.pixelColor(x, y);
            if (c.red() > 150 && c.green() > 110 && c.blue() < 80) ++gold;
            if (c.red() > 150 && c.green() < 90 && c.blue() < 90) ++red;
        }
    // The first coin frame has some 55 such pixels; the die has none.
    return gold > 40 ? "coin" : red > 20 ? "die" : "unknown";
}

// What one click of "Начать опыт" gave, seen the moment the click returned.
struct RunResult {
    QString box;           // the box the run showed, if any
    int lines = 0;         // lines in the results box
    bool playing = false;  // the video plays
    qint64 frame = 0;      // the panel's picture then (its cache key)
    double ms = 0;         // how long the click took
};

inline RunResult ClickRun(ProgramFixture& program) {
    program.boxes.clear();
    RunResult run;
    run.frame = Form1->Panel1->VideoFrame().cacheKey();
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    run.ms = clock.nsecsElapsed() / 1e6;
    if (!program.boxes.empty()) run.box = program.boxes.front().Text;
    run.lines = Form1->Memo1->Lines()->Count();
    run.playing = Form1->MediaPlayer1->IsPlaying();
    return run;
}

// A video that is no longer playing has played to its end (a stream that fails, or an end of
// an earlier stream taken for this one's, stops it early).
inline bool PlaysOrEndedWhole() {
    const TMediaPlayer* player = Form1->MediaPlayer1;
    return player->IsPlaying() || player->Position() >= kVideoEndMs;
}

// The panel shows a picture of the run that returned with `run`, and which video it shows.
inline QString NextVideo(const RunResult& run) {
    const auto shown = [&] {
        const QImage& frame = Form1->Panel1->VideoFrame();
        return !frame.isNull() && frame.cacheKey() != run.frame;
    };
    [&] { QTRY_VERIFY_WITH_TIMEOUT(shown(), 20000); }();
    return VideoIn(Form1->Panel1->VideoFrame());
}

inline QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QByteArray CommittedVideo(const char* name) {
    return ReadAll(QString::fromUtf8(PROBLAB_VIDEO_DIR "/") + Utf8(name));
}

// The coin video with a header that no demuxer takes: the size of its first header object
// (the file properties, at byte 30) says more than 4 GB. The media layer rejects it at once.
inline QByteArray CorruptCoin() {
    QByteArray video = CommittedVideo("Руб.wmv");
    std::fill(video.begin() + 46, video.begin() + 54, char(0xff));
    return video;
}

// The two videos at the same size: the coin, shorter, padded at its end with bytes that no
// player reads (past the data its header announces), and the die as it is.
inline std::pair<QByteArray, QByteArray> CoinAndDieOfOneSize() {
    QByteArray coin = CommittedVideo("Руб.wmv"), die = CommittedVideo("Куб.wmv");
    coin.append(QByteArray(std::max<qsizetype>(0, die.size() - coin.size()), '\0'));
    return {coin, die};
}

inline void Write(const QString& path, const QByteArray& content) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
}

inline void SetModified(const QString& path, const QDateTime& time) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
}

// Moves `from` over `to`, which it replaces (as mv does; QFile::rename replaces nothing).
inline void MoveOver(const QString& from, const QString& to) {
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()), std::filesystem::path(to.toStdU16String()),
                            error);
    QVERIFY2(!error, error.message().c_str());
}

inline double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}
