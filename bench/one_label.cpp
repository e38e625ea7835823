// The least a Qt Widgets program shows: one label in a window. What start-up costs with no
// program of ours in it, the yardstick of run_startup, built with the Qt that problab is built
// with (the Linux build's target one_label, or bench/wine.sh with the Windows Qt).
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel label(QString::fromUtf8("Опыты по теории вероятности"));
    label.setWindowTitle("one_label");
    label.resize(400, 100);
    label.show();
    return app.exec();
}
