// The text fields of a window: the one-line edit and the memo with its lines.
#pragma once

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRect>
#include <QString>
#include <QStringList>

#include "platform/Component.h"

// An edit field; screen readers read its text through TEditAccessible.
class TEdit : public QLineEdit, public TComponent {
    Q_OBJECT
public:
    explicit TEdit(QWidget* parent = nullptr);
    QString Text() const { return text(); }
    void SetText(const QString& value) { setText(value); }
    // Where the caret is drawn, in the field's coordinates.
    QRect CaretRect() const { return cursorRect(); }
};

class TMemo;
// The lines of a memo; every line added ends with a line break, as a text file's would. A line
// added leaves the caret where it was, so after Clear and Add a student who tabs into the memo
// (or a screen reader) starts at its first line.
class TMemoLines {
public:
    explicit TMemoLines(TMemo* memo) : memo_(memo) {}
    void Add(const QString& line);
    int Count() const { return int(Strings().size()); }
    QStringList Strings() const;
    QString operator[](int index) const { return Strings().value(index); }

private:
    TMemo* memo_;
};

class TMemo : public QPlainTextEdit, public TComponent {
    Q_OBJECT
public:
    explicit TMemo(QWidget* parent = nullptr);
    TMemoLines* Lines() { return &lines_; }
    void Clear() { clear(); }
    // Has a screen reader read the lines out, each a sentence (TForm::Announce).
    void Announce();
    QString Text() const { return toPlainText(); }

protected:
    bool event(QEvent* event) override;

private:
    TMemoLines lines_{this};
};
