// The least a Qt Widgets program shows: one label in a window. What start-up costs with no
// program of ours in it, to set problab's start-up beside (bench/wine_startup.sh).
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel label(QString::fromUtf8("Опыты по теории вероятности"));
    label.resize(400, 100);
    label.show();
    return app.exec();
}
