#include "platform/Edits.h"

#include <QPainter>
#include <QTextCursor>

#include "platform/Accessible.h"
#include "platform/Announcement.h"

TEdit::TEdit(QWidget* parent) : QLineEdit(parent) { InstallAccessibleInterfaces(); }

void TMemoLines::Add(const QString& line) {
    QTextCursor caret = memo_->textCursor();
    const int at = caret.position();
    QTextCursor cursor(memo_->document());
    cursor.movePosition(QTextCursor::End);
    const QString text = memo_->toPlainText();
    cursor.insertText((text.isEmpty() || text.endsWith('\n') ? QString() : QString("\n")) + line + "\n");
    // Text inserted at the caret would carry it along to the end.
    caret.setPosition(at);
    memo_->setTextCursor(caret);
}

QStringList TMemoLines::Strings() const {
    QStringList lines = memo_->toPlainText().split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.pop_back();
    return lines;
}

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent) {
    // Tab moves on to the next control, as in every other field of the window.
    setTabChangesFocus(true);
    // The box fills its background itself, inside its frame, and the text area stays clear: at
    // a fractional scale the text area's own fill rounded over the frame's right and bottom line.
    viewport()->setAutoFillBackground(false);
}

void TMemo::Announce() {
    QStringList sentences = Lines()->Strings();
    for (QString& line : sentences)
        if (!line.isEmpty() && !QString(".!?").contains(line.back())) line += '.';
    AnnounceIn(this, sentences.join(' '));
}

bool TMemo::event(QEvent* event) {
    if (event->type() == QEvent::Paint) {
        const int inside = frameWidth() > 0 ? 1 : 0;
        QPainter painter(this);
        painter.fillRect(rect().adjusted(inside, inside, -inside, -inside), palette().brush(QPalette::Base));
    }
    return QPlainTextEdit::event(event);
}
