// The parse that every trial field goes through when a run starts.
#include <QtTest>

#include "runtime/SysUtils.h"

// Pins down which strings StrToInt turns into a 32-bit integer and which it refuses with
// EConvertError. Qt Test pairs each test slot with the _data slot of the same name, fills the
// table first, then runs the test once per row. QFETCH looks columns up by name and type, so both
// must match the addColumn calls.
class TestStrToInt : public QObject {
    Q_OBJECT
private slots:
    void accepts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint32>("value");
        QTest::newRow("decimal") << "7" << 7;
        QTest::newRow("leading zeros") << "007" << 7;
        QTest::newRow("leading spaces") << "  12" << 12;
        QTest::newRow("plus") << "+10000" << 10000;
        QTest::newRow("minus") << "-5" << -5;
        QTest::newRow("max") << "2147483647" << 2147483647;
        // 2147483648 does not fit a 32-bit int, so the minimum is built as -2147483647 - 1.
        QTest::newRow("min") << "-2147483648" << qint32(-2147483647 - 1);
        QTest::newRow("dollar hex") << "$10" << 16;
        QTest::newRow("0x hex") << "0x10" << 16;
        QTest::newRow("0X hex") << "0XfF" << 255;
        QTest::newRow("x hex") << "x1A" << 26;
        QTest::newRow("X hex") << "Xa" << 10;
        QTest::newRow("space sign hex") << " -$10" << -16;
        // Hex digits give a 32-bit pattern, not a magnitude: $FFFFFFFF reads as -1, though decimal
        // stops at 2147483647.
        QTest::newRow("hex all ones") << "$FFFFFFFF" << -1;
        QTest::newRow("hex high bit") << "$80000000" << qint32(-2147483647 - 1);
        // Negation is modulo 2^32, so 0x80000000 maps to itself.
        QTest::newRow("minus hex high bit wraps") << "-$80000000" << qint32(-2147483647 - 1);
        QTest::newRow("minus hex all ones") << "-$FFFFFFFF" << 1;
        // Nine digits pass because the value counts, not the length.
        QTest::newRow("hex leading zeros") << "$000000010" << 16;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("minus zero") << "-0" << 0;
    }
    void accepts() {
        QFETCH(QString, text);
        QFETCH(qint32, value);
        QCOMPARE(StrToInt(text.toStdString()), value);
    }

    void rejects_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("spaces only") << "   ";
        QTest::newRow("plus alone") << "+";
        QTest::newRow("minus alone") << "-";
        QTest::newRow("0x alone") << "0x";
        QTest::newRow("dollar alone") << "$";
        // Spaces are accepted only in front.
        QTest::newRow("trailing space") << "12 ";
        QTest::newRow("letters") << "abc";
        QTest::newRow("digits then letters") << "12ab";
        QTest::newRow("above max") << "2147483648";
        QTest::newRow("below min") << "-2147483649";
        QTest::newRow("far above max") << "99999999999999999999";
        QTest::newRow("hex above 32 bits") << "$100000000";
        QTest::newRow("two signs") << "+-1";
        QTest::newRow("sign after space after sign") << "- 1";
        QTest::newRow("tab before") << "\t1";
        QTest::newRow("non-breaking space") << QString::fromUtf8("\u00a01");
        QTest::newRow("arabic-indic digit") << QString::fromUtf8("\u0663");
        QTest::newRow("fullwidth digit") << QString::fromUtf8("\uff11");
        QTest::newRow("cyrillic") << QString::fromUtf8("семь");
        QTest::newRow("decimal point") << "1.5";
        QTest::newRow("exponent") << "1e3";
        QTest::newRow("hex prefix twice") << "$0x1";
        QTest::newRow("0 then dollar") << "0$1";
    }
    void rejects() {
        QFETCH(QString, text);
        try {
            StrToInt(text.toStdString());
            // Reached only when no exception was thrown; without it, a wrongly accepted string
            // would pass.
            QFAIL("accepted");
        } catch (const EConvertError& e) {
            // The message must quote the input unchanged, spaces included: "12 " gives '12 ' with
            // its trailing space.
            QCOMPARE(QString::fromStdString(e.Message()), "'" + text + "' is not a valid integer value");
            QCOMPARE(QString(e.ClassName()), QString("EConvertError"));
        }
    }
};

// Runs the slots without creating an application object.
QTEST_APPLESS_MAIN(TestStrToInt)
#include "tst_strtoint.moc"
