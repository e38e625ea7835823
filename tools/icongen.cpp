// Renders the program's SVG icon into the PNG sizes that windows and desktops use, and packs
// them into the .ico that the Windows build carries as its icon resource.
//
//   problab_icongen SVG OUTPUT_DIR     writes OUTPUT_DIR/<size>/problab.png and OUTPUT_DIR/problab.ico
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QtEndian>
#include <cstdio>

namespace {

void Append16(QByteArray& out, quint16 v) {
    v = qToLittleEndian(v);
    out.append(reinterpret_cast<const char*>(&v), 2);
}
void Append32(QByteArray& out, quint32 v) {
    v = qToLittleEndian(v);
    out.append(reinterpret_cast<const char*>(&v), 4);
}

// An icon file whose images are PNG streams, which Windows reads at every size since Vista.
bool WriteIco(const QString& path, const QList<QPair<int, QByteArray>>& images) {
    QByteArray ico;
    Append16(ico, 0);  // reserved
    Append16(ico, 1);  // an icon, not a cursor
    Append16(ico, static_cast<quint16>(images.size()));
    quint32 offset = 6 + 16 * images.size();
    for (const auto& [size, png] : images) {
        ico.append(char(size >= 256 ? 0 : size));  // 0 stands for 256
        ico.append(char(size >= 256 ? 0 : size));
        ico.append(char(0));  // no palette
        ico.append(char(0));
        Append16(ico, 1);   // colour planes
        Append16(ico, 32);  // bits per pixel
        Append32(ico, static_cast<quint32>(png.size()));
        Append32(ico, offset);
        offset += png.size();
    }
    for (const auto& image : images) ico.append(image.second);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(ico) == ico.size();
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: problab_icongen SVG OUTPUT_DIR\n");
        return 2;
    }
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    if (!svg.isValid()) return 1;
    const QDir out(QString::fromLocal8Bit(argv[2]));
    QList<QPair<int, QByteArray>> pngs;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.render(&painter);
        painter.end();
        out.mkpath(QString::number(size));
        const QString path = out.filePath(QString("%1/problab.png").arg(size));
        if (!image.save(path)) return 1;
        QFile png(path);
        if (!png.open(QIODevice::ReadOnly)) return 1;
        pngs.append({size, png.readAll()});
    }
    return WriteIco(out.filePath("problab.ico"), pngs) ? 0 : 1;
}
