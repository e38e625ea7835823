// Renders the program's SVG icon into the PNG sizes that windows and desktops use.
//
//   problab_icongen SVG OUTPUT_DIR     writes OUTPUT_DIR/<size>/problab.png
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: problab_icongen SVG OUTPUT_DIR\n");
        return 2;
    }
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    if (!svg.isValid()) return 1;
    const QDir out(QString::fromLocal8Bit(argv[2]));
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.render(&painter);
        painter.end();
        out.mkpath(QString::number(size));
        if (!image.save(out.filePath(QString("%1/problab.png").arg(size)))) return 1;
    }
    return 0;
}
