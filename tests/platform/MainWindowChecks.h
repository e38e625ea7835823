// What the tests of the main window share: a click, the result lines' fixed beginnings, and
// the two zero bars of a window that shows no results.
#pragma once

#include <QtTest>

#include "ProgramFixture.h"

inline const QString kLine1 = Utf8("Вер. вып. в первом оп. = ");
inline const QString kLine2 = Utf8("Вер. вып. во-втором оп. = ");

inline void Click(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }

// The two zero bars of a fresh window, of a run under way and of a failed run.
inline void VerifyZeroBars(TBarSeries* s) {
    QCOMPARE(s->Count(), 2);
    QCOMPARE(s->XValue(0), 0.0);
    QCOMPARE(s->XValue(1), 1.0);
    QCOMPARE(s->YValue(0), 0.0);
    QCOMPARE(s->YValue(1), 0.0);
    QCOMPARE(s->Label(0), Utf8("Опыт № 1"));
    QCOMPARE(s->Label(1), Utf8("Опыт № 2"));
    QCOMPARE(s->Color(0), 255u);
    QCOMPARE(s->Color(1), 65025u);
}
