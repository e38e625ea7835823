// The banner as drawn: bold, each word whole and every letter with its marks, after every
// choice of the coin's side or the die's face.
#include <QtTest>

#include "BannerReader.h"
#include "MainWindowChecks.h"

class TestMainWindowBanner : public QObject {
    Q_OBJECT
private slots:
    // The banner is the window's largest text: bold, and each word of it whole, its letters
    // with all their marks, after every choice of the coin's side or the die's face.
    void bannerIsBoldAndWhole() {
        ProgramFixture program;
        program.Start();
        // Tahoma's letters and spacing, bold in the banner alone.
        QCOMPARE(QFontInfo(Form1->Label5->font()).family(), QString("Tahoma"));
        QVERIFY(QFontInfo(Form1->Label5->font()).bold());
        QCOMPARE(QFontInfo(Form1->Label2->font()).family(), QString("Tahoma"));
        QVERIFY(!QFontInfo(Form1->Label2->font()).bold());
        QList<TBitBtn*> choices = {nullptr};  // the start state first
        for (TForm* dialog : std::initializer_list<TForm*>{Form2, Form3}) choices << dialog->findChildren<TBitBtn*>();
        for (TBitBtn* button : choices) {
            if (button != nullptr) {
                static_cast<TForm*>(button->window())->SetVisible(true);
                Click(button);
            }
            const QString faults = BannerFaults(Form1->Label5);
            QVERIFY2(faults.isEmpty(), qPrintable(Form1->Label5->Caption().replace('\n', " / ") + ": " + faults));
        }
    }
};

QTEST_MAIN(TestMainWindowBanner)
#include "tst_mainwindow_banner.moc"
