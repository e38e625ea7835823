// Draws the two videos the program plays: a coin that is tossed up spinning and lands on a
// side, and a die that tumbles and settles on a face. The frames are drawn here and encoded by
// ffmpeg as Windows Media video in an ASF file.
//
//   problab_videogen OUTPUT_DIR [FFMPEG]
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QtMath>
#include <cstdio>
#include <functional>

namespace {

constexpr int kWidth = 224, kHeight = 168, kFps = 25;

const QColor kBackground(236, 240, 246);
const QColor kShadow(0, 0, 0, 50);

double EaseOut(double t) { return 1 - (1 - t) * (1 - t); }

void DrawFloor(QPainter& p) {
    p.fillRect(0, 0, kWidth, kHeight, kBackground);
    p.fillRect(0, 132, kWidth, kHeight - 132, QColor(214, 222, 232));
}

// The coin: 3 s. Rises and falls spinning about its horizontal axis, then lies still.
void DrawCoin(QPainter& p, int frame, int frames) {
    DrawFloor(p);
    const double t = double(frame) / frames;
    const double flight = std::min(t / 0.7, 1.0);          // in the air for 70% of the clip
    const double height = 4 * flight * (1 - flight) * 80;  // a parabola, up to 80 px
    const double turns = 7.0;                              // half-turns: an odd count lands tails up
    const double angle = EaseOut(flight) * turns * M_PI;
    const double squash = std::abs(std::cos(angle));
    const bool heads = std::cos(angle) >= 0;  // the side facing the viewer
    const double radius = 30;
    const QPointF centre(kWidth / 2.0, 118 - height);

    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kShadow);
    const double shadow = radius * (1 - height / 160);
    p.drawEllipse(QPointF(kWidth / 2.0, 136), shadow, shadow * 0.25);

    const double ry = std::max(radius * squash, 2.0);
    QRadialGradient gold(centre - QPointF(10, ry * 0.3), radius * 1.4);
    gold.setColorAt(0, QColor(255, 236, 150));
    gold.setColorAt(1, QColor(196, 146, 36));
    p.setBrush(QColor(150, 108, 24));
    p.drawEllipse(centre + QPointF(0, 2.5), radius, ry);  // the rim
    p.setBrush(gold);
    p.drawEllipse(centre, radius, ry);
    if (ry > 8) {
        p.save();
        p.translate(centre);
        p.scale(1, squash);
        p.setPen(QPen(QColor(140, 96, 20), 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(0, 0), radius - 5, radius - 5);
        QFont font("DejaVu Sans");
        font.setBold(true);
        font.setPixelSize(heads ? 26 : 13);
        p.setFont(font);
        p.drawText(QRectF(-radius, -radius, 2 * radius, 2 * radius), Qt::AlignCenter,
                   heads ? QString::fromUtf8("\u2655") : QString::fromUtf8("1\nРУБ."));
        p.restore();
    }
}

// One face of the die, pips of value `face`, in a square of side `side` centred at 0.
void DrawFace(QPainter& p, int face, double side) {
    static const int pips[7][9] = {{},
                                   {0, 0, 0, 0, 1, 0, 0, 0, 0},
                                   {1, 0, 0, 0, 0, 0, 0, 0, 1},
                                   {1, 0, 0, 0, 1, 0, 0, 0, 1},
                                   {1, 0, 1, 0, 0, 0, 1, 0, 1},
                                   {1, 0, 1, 0, 1, 0, 1, 0, 1},
                                   {1, 0, 1, 1, 0, 1, 1, 0, 1}};
    p.setPen(QPen(QColor(90, 90, 100), 1.5));
    p.setBrush(QColor(252, 252, 250));
    p.drawRoundedRect(QRectF(-side / 2, -side / 2, side, side), side * 0.18, side * 0.18);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 30, 40));
    for (int i = 0; i < 9; ++i)
        if (pips[face][i])
            p.drawEllipse(QPointF((i % 3 - 1) * side * 0.28, (i / 3 - 1) * side * 0.28), side * 0.09, side * 0.09);
}

// The die: 3 s. Falls in, bounces twice while it rolls, and settles showing four.
void DrawDie(QPainter& p, int frame, int frames) {
    DrawFloor(p);
    const double t = double(frame) / frames;
    const double roll = std::min(t / 0.75, 1.0);
    const double side = 44;
    // Bounces of falling height.
    double lift = 0;
    if (roll < 0.45)
        lift = 90 * (1 - std::pow(roll / 0.45, 2));
    else if (roll < 0.75)
        lift = 30 * 4 * ((roll - 0.45) / 0.3) * (1 - (roll - 0.45) / 0.3);
    else if (roll < 1.0)
        lift = 10 * 4 * ((roll - 0.75) / 0.25) * (1 - (roll - 0.75) / 0.25);
    const double quarterTurns = EaseOut(roll) * 9;  // nine quarter turns to rest
    const double angle = std::fmod(quarterTurns, 1.0) * 90;
    static const int order[] = {2, 6, 5, 1, 3, 2, 6, 1, 5, 4};
    const int face = order[std::min(int(quarterTurns), 9)];
    const double x = kWidth / 2.0 - 40 * (1 - EaseOut(roll));

    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kShadow);
    p.drawEllipse(QPointF(x, 136), side * 0.7 * (1 - lift / 200), side * 0.16);
    p.save();
    p.translate(x, 136 - side * 0.5 * (1 + 0.41 * std::sin(angle * M_PI / 90)) - lift);
    p.rotate(angle);
    DrawFace(p, face, side);
    p.restore();
}

bool Encode(const QString& path, const QString& ffmpeg, double seconds,
            const std::function<void(QPainter&, int, int)>& draw) {
    QProcess encoder;
    encoder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // clang-format off
    encoder.start(ffmpeg, {"-y", "-hide_banner", "-loglevel", "error", "-f", "rawvideo", "-pix_fmt", "rgb24",
                           "-s", QString("%1x%2").arg(kWidth).arg(kHeight), "-r", QString::number(kFps), "-i", "-",
                           "-an", "-c:v", "wmv2", "-b:v", "500k", "-g", "25", "-f", "asf", path});
    // clang-format on
    if (!encoder.waitForStarted()) {
        std::fprintf(stderr, "cannot start %s\n", qPrintable(ffmpeg));
        return false;
    }
    const int frames = int(seconds * kFps);
    QImage image(kWidth, kHeight, QImage::Format_RGB888);
    for (int f = 0; f < frames; ++f) {
        QPainter painter(&image);
        draw(painter, f, frames - 1);
        painter.end();
        for (int y = 0; y < kHeight; ++y)
            encoder.write(reinterpret_cast<const char*>(image.constScanLine(y)), kWidth * 3);
        encoder.waitForBytesWritten(-1);
    }
    encoder.closeWriteChannel();
    encoder.waitForFinished(-1);
    return encoder.exitStatus() == QProcess::NormalExit && encoder.exitCode() == 0;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: problab_videogen OUTPUT_DIR [FFMPEG]\n");
        return 2;
    }
    const QDir out(args[1]);
    const QString ffmpeg = args.size() > 2 ? args[2] : "ffmpeg";
    const bool ok = Encode(out.filePath(QString::fromUtf8("Руб.wmv")), ffmpeg, 3.0, DrawCoin) &&
                    Encode(out.filePath(QString::fromUtf8("Куб.wmv")), ffmpeg, 3.0, DrawDie);
    return ok ? 0 : 1;
}
