/*
 * Supplies Qt with accessible objects for two control classes and answers a screen reader's
 * requests about an edit field's text. Qt calls the factory with an object's class name and keeps
 * what it returns. The edit's object stores no text of its own: it reads the live TEdit and
 * changes it through the field's setters. Incoming text offsets go through Offset before any range
 * check, because two negative values have a meaning.
 */
#include "platform/Accessible.h"

#include <QAccessible>
#include <QFontMetrics>

#include "platform/Controls.h"

namespace {

// A notification: Orca speaks one when it appears, wherever the focus is.
class TAnnouncementAccessible : public QAccessibleWidget {
public:
    explicit TAnnouncementAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Notification) {}
};

// Null means "not ours": Qt then tries its other factories and the names of the base classes. The
// casts rely on className coming from the object's own class chain.
QAccessibleInterface* ControlAccessible(const QString& className, QObject* object) {
    if (object == nullptr || !object->isWidgetType()) return nullptr;
    if (className == QLatin1String("TEdit")) return new TEditAccessible(static_cast<TEdit*>(object));
    if (className == QLatin1String("TAnnouncement")) return new TAnnouncementAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

}  // namespace

void InstallAccessibleInterfaces() {
    // The static's initialiser runs on the first call only, so later controls don't install the
    // factory again.
    static const bool installed = (QAccessible::installFactory(ControlAccessible), true);
    Q_UNUSED(installed);
}

TEditAccessible::TEditAccessible(TEdit* edit) : QAccessibleWidget(edit, QAccessible::EditableText) {}

TEdit* TEditAccessible::Edit() const { return static_cast<TEdit*>(widget()); }

// With "10000" and the caret at 2, -2 gives 2 and -1 gives 5. Other values pass unchecked, so
// callers test the range themselves.
int TEditAccessible::Offset(int offset) const {
    if (offset == -2) return cursorPosition();
    if (offset == -1) return characterCount();
    return offset;
}

QString TEditAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Value) return Edit()->text();
    return QAccessibleWidget::text(t);
}

void TEditAccessible::setText(QAccessible::Text t, const QString& text) {
    if (t == QAccessible::Value)
        Edit()->setText(text);
    else
        QAccessibleWidget::setText(t, text);
}

QAccessible::State TEditAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = true;
    state.readOnly = Edit()->isReadOnly();
    state.selectableText = true;
    return state;
}

// The caller gets a bare void*, so each cast must first pick the matching base; with multiple
// inheritance the bases lie at different addresses.
void* TEditAccessible::interface_cast(QAccessible::InterfaceType t) {
    if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (t == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
}

void TEditAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    // A line edit has at most one selection, index 0; otherwise both offsets stay 0.
    if (selectionIndex != 0 || !Edit()->hasSelectedText()) return;
    *startOffset = Edit()->selectionStart();
    *endOffset = Edit()->selectionEnd();
}

int TEditAccessible::selectionCount() const { return Edit()->hasSelectedText() ? 1 : 0; }

void TEditAccessible::addSelection(int startOffset, int endOffset) { setSelection(0, startOffset, endOffset); }

void TEditAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex == 0) Edit()->deselect();
}

void TEditAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    // Qt wants a start and a length, not an end: 1 to -1 in "10000" becomes start 1, length 4.
    if (selectionIndex == 0) Edit()->setSelection(Offset(startOffset), Offset(endOffset) - Offset(startOffset));
}

int TEditAccessible::cursorPosition() const { return Edit()->cursorPosition(); }

void TEditAccessible::setCursorPosition(int position) { Edit()->setCursorPosition(Offset(position)); }

QString TEditAccessible::text(int startOffset, int endOffset) const {
    startOffset = Offset(startOffset);
    endOffset = Offset(endOffset);
    // Tested after resolving, since a raw end of -1 would seem to lie before the start. An end
    // past the text is cut off by mid.
    if (startOffset < 0 || startOffset > endOffset) return QString();
    return Edit()->text().mid(startOffset, endOffset - startOffset);
}

QString TEditAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                          int* endOffset) const {
    // Qt's default finds the word or line boundaries; here only the special offsets are resolved.
    return QAccessibleTextInterface::textBeforeOffset(Offset(offset), boundaryType, startOffset, endOffset);
}

QString TEditAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                         int* endOffset) const {
    return QAccessibleTextInterface::textAfterOffset(Offset(offset), boundaryType, startOffset, endOffset);
}

QString TEditAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                      int* endOffset) const {
    return QAccessibleTextInterface::textAtOffset(Offset(offset), boundaryType, startOffset, endOffset);
}

// Counts UTF-16 units, the same units as the field's caret positions.
int TEditAccessible::characterCount() const { return int(Edit()->text().size()); }

QRect TEditAccessible::characterRect(int offset) const {
    offset = Offset(offset);
    const QString all = Edit()->text();
    // The end position is a valid caret place but has no character, so it gets an empty rectangle.
    if (offset < 0 || offset >= all.size()) return QRect();
    // The caret's rectangle is the one place Qt gives where the text stands (margins, scrolling);
    // the character lies as far from it as the text between them is wide.
    const QFontMetrics metrics(Edit()->font());
    const QRect caret = Edit()->CaretRect();
    const int caretAt = Edit()->cursorPosition();
    // With digits 8 pixels wide, the caret at 1 and its centre at x 20, offset 3 gives 20 + 24 - 8
    // = 36. A character before the caret comes out to its left.
    const int x = caret.center().x() + metrics.horizontalAdvance(all.left(offset)) -
                  metrics.horizontalAdvance(all.left(caretAt));
    const QRect character(x, caret.top(), metrics.horizontalAdvance(all.mid(offset, 1)), caret.height());
    return QRect(Edit()->mapToGlobal(character.topLeft()), character.size());
}

int TEditAccessible::offsetAtPoint(const QPoint& point) const {
    return Edit()->cursorPositionAt(Edit()->mapFromGlobal(point));
}

void TEditAccessible::scrollToSubstring(int startIndex, int endIndex) {
    // The second move decides where the caret stays, at the start; moving it also drops a
    // selection.
    Edit()->setCursorPosition(Offset(endIndex));
    Edit()->setCursorPosition(Offset(startIndex));
}

QString TEditAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    offset = Offset(offset);
    // The end offset counts as valid here, unlike in characterRect, because the caret can stand
    // there.
    if (offset < 0 || offset > characterCount()) {
        *startOffset = *endOffset = -1;
        return QString();
    }
    *startOffset = 0;
    *endOffset = characterCount();
    return QString();
}

void TEditAccessible::deleteText(int startOffset, int endOffset) { replaceText(startOffset, endOffset, QString()); }

// Equal ends remove nothing, and -1 appends, as both resolve to the text's length.
void TEditAccessible::insertText(int offset, const QString& text) { replaceText(offset, offset, text); }

void TEditAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
    startOffset = Offset(startOffset);
    endOffset = Offset(endOffset);
    if (startOffset < 0 || startOffset > endOffset) return;
    // Characters 1 to 3 of "10000" replaced by "5" give "1500". The whole text is set anew, which
    // puts the caret at the end and clears the undo history.
    Edit()->setText(Edit()->text().replace(startOffset, endOffset - startOffset, text));
}
