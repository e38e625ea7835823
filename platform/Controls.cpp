#include "platform/Controls.h"

#include <QCoreApplication>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QRawFont>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QStyleOptionMenuItem>
#include <QTextCursor>
#include <QTextLayout>
#include <QtEndian>
#include <QtMath>

#include "platform/Accessible.h"
#include "platform/Forms.h"

QColor ToQColor(TColor color) { return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF); }

QColor NamedColor(const QString& name, const QPalette& palette) {
    if (name == "clBtnFace") return palette.color(QPalette::Window);
    if (name == "clWindowText") return palette.color(QPalette::WindowText);
    if (name == "clRed") return ToQColor(0x0000FF);
    if (name == "clBlue") return ToQColor(0xFF0000);
    if (name == "clWhite") return ToQColor(0xFFFFFF);
    return ToQColor(0x000000);
}

QPalette DesignedPalette() {
    // The default scheme of the original platform's system colours, as 0x00BBGGRR.
    const auto c = [](TColor color) { return ToQColor(color); };
    const QColor btnFace = c(0xF0F0F0), window = c(0xFFFFFF), windowText = c(0x000000), grayText = c(0x6D6D6D);
    QPalette p(windowText, btnFace, /*light*/ c(0xFFFFFF), /*dark*/ c(0xA0A0A0), /*mid*/ c(0xA0A0A0), windowText,
               /*bright text*/ c(0xFFFFFF), window, btnFace);
    p.setColor(QPalette::Midlight, c(0xE3E3E3));
    p.setColor(QPalette::Shadow, c(0x696969));
    p.setColor(QPalette::ButtonText, windowText);
    p.setColor(QPalette::AlternateBase, btnFace);
    p.setColor(QPalette::Highlight, c(0xD77800));
    p.setColor(QPalette::HighlightedText, c(0xFFFFFF));
    p.setColor(QPalette::ToolTipBase, c(0xE1FFFF));
    p.setColor(QPalette::ToolTipText, windowText);
    p.setColor(QPalette::PlaceholderText, grayText);
    p.setColor(QPalette::Link, c(0xCC6600));
    p.setColor(QPalette::LinkVisited, c(0x8B1A55));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, grayText);
    p.setColor(QPalette::Disabled, QPalette::Base, btnFace);
    return p;
}

TLabel::TLabel(QWidget* parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }

void TLabel::SetCaption(const QString& caption) {
    setText(caption);
    if (autoSize_) adjustSize();
}

void TLabel::Loaded() {
    if (autoSize_) adjustSize();
}

namespace {

void AnnounceIn(QWidget* control, const QString& text) {
    if (auto* form = qobject_cast<TForm*>(control->window())) form->Announce(text);
}

// Whether a face of its own draws the font's weight: the weight class in the OS/2 table of the
// face that draws it is at least that of a semi-bold face.
bool OwnBoldFace(const QFont& font) {
    const QByteArray os2 = QRawFont::fromFont(font).fontTable("OS/2");
    return os2.size() < 6 || qFromBigEndian<quint16>(os2.constData() + 4) >= 600;
}

}  // namespace

void TLabel::Announce() { AnnounceIn(this, Caption().split('\n', Qt::SkipEmptyParts).join(' ')); }

void TLabel::paintEvent(QPaintEvent* event) {
    // Qt makes a bold of a regular face by growing its outlines, which thins the marks of a
    // face whose contours turn both ways, as the breve of «й» in fonts-wine's Tahoma. Without
    // a bold face of its own, a bold caption is the regular letters drawn twice, a pixel apart,
    // as Windows simulates bold, each where the bold font's layout puts it, so that the caption
    // takes the room that the font's metrics give it.
    if (!font().bold() || OwnBoldFace(font())) {
        QLabel::paintEvent(event);
        return;
    }
    QFont regular = font();
    regular.setBold(false);
    const QRawFont face = QRawFont::fromFont(regular);
    QString lines = text();
    lines.replace('\n', QChar::LineSeparator);
    QTextLayout layout(lines, font());
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    QTextOption option(align & Qt::AlignHorizontal_Mask);
    option.setWrapMode(wordWrap() ? QTextOption::WordWrap : QTextOption::ManualWrap);
    layout.setTextOption(option);
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const qreal leading = QFontMetricsF(font()).leading();
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(room.width());
        // On whole pixels, as Qt places the lines of a label.
        height = qCeil(height + leading);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    const QRect box = QStyle::alignedRect(layoutDirection(), (align & Qt::AlignVertical_Mask) | Qt::AlignLeft,
                                          QSize(room.width(), qCeil(height)), room);
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    for (QGlyphRun run : layout.glyphRuns()) {
        // Letters that the face lacks come from another font, which keeps its own.
        if (run.rawFont().familyName() == face.familyName()) run.setRawFont(face);
        for (int shift : {0, 1}) painter.drawGlyphRun(box.topLeft() + QPointF(shift, 0), run);
    }
}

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
    // The keypad's Enter arrives with the keypad modifier; it presses the button all the same.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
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
    if (!hasFocus()) return;
    // Without items there is no item to mark, so the whole group carries the focus mark.
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = rect().adjusted(1, 1, -1, -1);
    focus.backgroundColor = palette().color(QPalette::Window);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
}

TAnnouncement::TAnnouncement(QWidget* parent) : QWidget(parent) {
    InstallAccessibleInterfaces();
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(0, 0, 0, 0);
    hide();
}

void TAnnouncement::Say(const QString& text) {
    // A notification is read when it appears, so each text is a new appearance.
    hide();
    setAccessibleName(text);
    show();
}

TMainMenu::TMainMenu(QWidget* parent) : QMenuBar(parent) {
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(f10, &QShortcut::activated, this, &TMainMenu::ToggleKeyboardMode);
}

void TMainMenu::Loaded() {
    // A drop-down menu is a window of its own and would take the application's font.
    for (QMenu* menu : findChildren<QMenu*>()) menu->setFont(font());
}

void TMainMenu::ToggleKeyboardMode() {
    // F10 does what Alt pressed and released does; Qt's menu bar offers that only for Alt. The
    // event of a modifier key reports its own modifier toggled, so this press reads as Alt.
    QKeyEvent press(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(window(), &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(window(), &release);
}

void TMainMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const {
    QMenuBar::initStyleOption(option, action);
    // A title chosen by the keyboard is highlighted as an open one is; the style would draw it
    // like any other.
    if (hasFocus() && (option->state & QStyle::State_Selected)) option->state |= QStyle::State_Sunken;
}
