#include "platform/Controls.h"

#include <QKeyEvent>
#include <QPainter>
#include <QTextCursor>

QColor ToQColor(TColor color) { return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF); }

QColor NamedColor(const QString& name, const QPalette& palette) {
    if (name == "clBtnFace") return palette.color(QPalette::Window);
    if (name == "clWindowText") return palette.color(QPalette::WindowText);
    if (name == "clRed") return ToQColor(0x0000FF);
    if (name == "clBlue") return ToQColor(0xFF0000);
    if (name == "clWhite") return ToQColor(0xFFFFFF);
    return ToQColor(0x000000);
}

TLabel::TLabel(QWidget* parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }

void TLabel::SetCaption(const QString& caption) {
    setText(caption);
    if (autoSize_) adjustSize();
}

void TLabel::Loaded() {
    if (autoSize_) adjustSize();
}

TEdit::TEdit(QWidget* parent) : QLineEdit(parent) {}

void TMemoLines::Clear() { memo_->clear(); }

void TMemoLines::Add(const QString& line) {
    QTextCursor cursor(memo_->document());
    cursor.movePosition(QTextCursor::End);
    const QString text = memo_->toPlainText();
    cursor.insertText((text.isEmpty() || text.endsWith('\n') ? QString() : QString("\n")) + line + "\n");
}

QStringList TMemoLines::Strings() const {
    QStringList lines = memo_->toPlainText().split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.pop_back();
    return lines;
}

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent) {
    // Tab moves on to the next control, as in every other field of the window.
    setTabChangesFocus(true);
}

TButton::TButton(QWidget* parent) : QPushButton(parent) { setAutoDefault(false); }

void TButton::SetHint(const QString& hint) {
    hint_ = hint;
    setToolTip(showHint_ ? hint_ : QString());
}

void TButton::SetShowHint(bool on) {
    showHint_ = on;
    setToolTip(showHint_ ? hint_ : QString());
}

void TButton::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        animateClick();
        return;
    }
    QPushButton::keyPressEvent(event);
}

TPanel::TPanel(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
}

void TPanel::ShowVideoFrame(const QImage& frame) {
    frame_ = frame;
    update();
}

void TPanel::ClearVideo() {
    frame_ = QImage();
    update();
}

void TPanel::paintEvent(QPaintEvent*) {
    if (frame_.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSize size = frame_.size().scaled(this->size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    painter.drawImage(target, frame_);
}

TButtonGroup::TButtonGroup(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
}

void TButtonGroup::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
}
