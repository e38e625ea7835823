// What a bare Qt window costs to start: one QLabel, the yardstick of run_startup.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel label(QString::fromUtf8("Опыты по теории вероятности"));
    label.setWindowTitle("hello");
    label.resize(400, 100);
    label.show();
    return app.exec();
}
