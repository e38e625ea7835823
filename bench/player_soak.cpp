// A long lab session in-process: the main window of the program, its real player and videos,
// clicked again and again with gaps drawn at random, and what every run gave. A run is faulty
// when it shows a box it should not (or not the box it should), when the video it started
// stops before its end, or when the click takes more than a second. Prints the counts and the
// click times; exits 1 if any run was faulty.
//
//   player_soak [--runs N] [--gap-max MS] [--seed S] [--videos same|turns|broken]
//
// same: the coin video again and again (the restart of an unchanged file); turns: the coin
// and the die in turn (a fresh open every run); broken: a copy of the coin with a broken
// header, which every run must refuse with the box for it. Every 250th run is watched to its
// end: it must play the whole video. The process's resident memory is told after 50 runs and
// after the last (under Wine, Windows' figure is the Wine process's own). It runs on the
// offscreen platform, no X server needed (bash bench/busy.sh build/bench/player_soak ... for a
// loaded machine). The Windows build's runs under Wine through bench/wine.sh player_soak.
#include <QtTest>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "PlayerRuns.h"
#include "ResidentMemory.h"

namespace {

struct Options {
    int runs = 1000;
    int gapMax = 1000;
    unsigned seed = 1;
    std::string videos = "same";
};

Options Parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i], value = argv[i + 1];
        if (key == "--runs")
            o.runs = std::stoi(value);
        else if (key == "--gap-max")
            o.gapMax = std::stoi(value);
        else if (key == "--seed")
            o.seed = static_cast<unsigned>(std::stoul(value));
        else if (key == "--videos")
            o.videos = value;
        else {
            std::fprintf(stderr, "player_soak: unknown option %s\n", key.c_str());
            std::exit(2);
        }
    }
    if (o.videos != "same" && o.videos != "turns" && o.videos != "broken") {
        std::fprintf(stderr, "player_soak: --videos is same, turns or broken\n");
        std::exit(2);
    }
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = Parse(argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ProgramFixture program;
    program.Start();
    const bool broken = options.videos == "broken", turns = options.videos == "turns";
    if (broken) Write(program.Path(Utf8("Руб.wmv")), CorruptCoin());
    const QString unopenable = Utf8("Видеофайл «Руб.wmv» не удаётся открыть: неизвестный формат или нет декодера.");

    std::mt19937 random(options.seed);
    std::uniform_int_distribution<int> gaps(0, options.gapMax);
    std::vector<double> ms;
    int wrongBoxes = 0, stoppedEarly = 0, slow = 0, wrongVideos = 0, cutShort = 0, watched = 0;
    double mbAfter50 = -1;
    QElapsedTimer session;
    session.start();
    for (int i = 0; i < options.runs; ++i) {
        if (i == 50) mbAfter50 = ResidentMb();
        const bool die = turns && i % 2 == 1;
        Form1->MediaPlayer1->SetFileName(Utf8(die ? "Куб.wmv" : "Руб.wmv"));
        const int gap = gaps(random);
        QElapsedTimer clock;
        clock.start();
        const RunResult run = ClickRun(program);
        ms.push_back(run.ms);
        if (run.ms > 1000) {
            ++slow;
            std::printf("run %d: %.0f ms\n", i, run.ms);
        }
        const bool boxRight = broken ? run.box == unopenable && run.lines == 0 && !run.playing
                                     : run.box.isEmpty() && run.lines == 2 && run.playing;
        if (!boxRight) {
            ++wrongBoxes;
            std::printf("run %d: box \"%s\", %d result lines, %s\n", i, qPrintable(run.box), run.lines,
                        run.playing ? "playing" : "not playing");
        }
        if (broken || !boxRight) {
            QTest::qWait(gap);
            continue;
        }
        if (turns && NextVideo(run) != (die ? "die" : "coin")) {
            ++wrongVideos;
            std::printf("run %d: not the %s\n", i, die ? "die" : "coin");
        }
        if (i % 250 == 249) {
            // Watched to its end: a video that did not start from its beginning ends sooner.
            ++watched;
            const bool ended = QTest::qWaitFor([] { return !Form1->MediaPlayer1->IsPlaying(); }, 20000);
            if (!ended || clock.elapsed() < kVideoEndMs - 100 || Form1->MediaPlayer1->Position() < kVideoEndMs) {
                ++cutShort;
                std::printf("run %d: ended %lld ms after its click, at %lld ms\n", i, clock.elapsed(),
                            Form1->MediaPlayer1->Position());
            }
            continue;
        }
        QTest::qWait(gap);
        if (!PlaysOrEndedWhole()) {
            ++stoppedEarly;
            std::printf("run %d: the video stopped at %lld ms, %d ms after the results\n", i,
                        Form1->MediaPlayer1->Position(), gap);
        }
    }
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    std::printf("%d runs (%s, gaps 0-%d ms, seed %u) in %.0f s\n", options.runs, options.videos.c_str(), options.gapMax,
                options.seed, session.elapsed() / 1000.0);
    std::printf("  %s: %d\n",
                broken ? "runs without the box for the broken file" : "runs with a box or without results", wrongBoxes);
    if (!broken) {
        std::printf("  videos stopped before their end: %d\n", stoppedEarly);
        if (turns) std::printf("  runs showing the other video: %d\n", wrongVideos);
        std::printf("  videos watched to their end: %d, of them cut short: %d\n", watched, cutShort);
    }
    std::printf("  clicks over 1 s: %d\n", slow);
    const double mbAtEnd = ResidentMb();
    if (mbAfter50 >= 0)
        std::printf("  resident memory: %.1f MB after 50 runs, %.1f MB after %d (%+.1f MB)\n", mbAfter50, mbAtEnd,
                    options.runs, mbAtEnd - mbAfter50);
    std::printf("  click to %s: median %.1f ms, 99th percentile %.1f ms, longest %.1f ms\n", broken ? "box" : "results",
                Median(ms), sorted[sorted.size() * 99 / 100], sorted.back());
    return wrongBoxes + stoppedEarly + slow + wrongVideos + cutShort == 0 ? 0 : 1;
}
