// The controls the windows are made of, each a thin layer over its Qt widget with the names
// the program's code uses.
#pragma once

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QWidget>
#include <cstdint>

class TForm;

// 0x00BBGGRR, as colours are stored.
using TColor = std::uint32_t;
QColor ToQColor(TColor color);
// A colour named in a window description: clBtnFace and clWindowText are the system's,
// taken from `palette`; clRed, clBlue, clWhite and clBlack are fixed.
QColor NamedColor(const QString& name, const QPalette& palette);
// The system colours the windows were designed with, as the original platform shows them by
// default (clBtnFace, clWindow, clWindowText and the rest); every window uses them whatever the
// desktop's theme, so that every text keeps its designed contrast.
QPalette DesignedPalette();

// What a form tells each of its components once its description has been read.
class TComponent {
public:
    virtual ~TComponent() = default;
    // References to other components, stored by name, are resolved first ...
    virtual void ResolveReferences(TForm* /*owner*/) {}
    // ... then every component is told it is loaded.
    virtual void Loaded() {}
};

class TLabel : public QLabel, public TComponent {
    Q_OBJECT
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
public:
    explicit TLabel(QWidget* parent = nullptr);
    QString Caption() const { return text(); }
    void SetCaption(const QString& caption);
    // Has a screen reader read the caption out, its lines as one sentence (TForm::Announce).
    void Announce();
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool on) { autoSize_ = on; }
    void Loaded() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool autoSize_ = true;
};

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

// A push button: clicked with the mouse, or with Space or either Enter key while it has the focus.
class TButton : public QPushButton, public TComponent {
    Q_OBJECT
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
    Q_PROPERTY(bool ShowHint READ ShowHint WRITE SetShowHint)
public:
    explicit TButton(QWidget* parent = nullptr);
    QString Caption() const { return text(); }
    QString Hint() const { return hint_; }
    void SetHint(const QString& hint);
    // Off unless set: the window's own setting, which is off, decides.
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool on);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString hint_;
    bool showHint_ = false;
};

class TBitBtn : public TButton {
    Q_OBJECT
public:
    using TButton::TButton;
};

// A plain area. As a player's display it shows the video's current picture, kept in
// proportion and centred; it keeps the last picture until the device is closed.
class TPanel : public QWidget, public TComponent {
    Q_OBJECT
public:
    explicit TPanel(QWidget* parent = nullptr);
    void ShowVideoFrame(const QImage& frame);
    void ClearVideo();
    const QImage& VideoFrame() const { return frame_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage frame_;
};

// A group of buttons without items and without a frame: a tab stop that paints its whole
// area in the window's colour, with a focus mark while it holds the focus.
class TButtonGroup : public QWidget, public TComponent {
    Q_OBJECT
public:
    explicit TButtonGroup(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// What a window has a screen reader read out without moving the focus (TForm::Announce): a
// notification that takes no room and draws nothing, shown anew for every text.
class TAnnouncement : public QWidget {
    Q_OBJECT
public:
    explicit TAnnouncement(QWidget* parent);
    void Say(const QString& text);
};

// The window's menu bar, driven by the keyboard as on the original platform: F10, or Alt
// pressed and released, highlights the first title; the arrows move along the bar and open a
// submenu; Escape leaves. The drop-down menus use the bar's own font.
class TMainMenu : public QMenuBar, public TComponent {
    Q_OBJECT
public:
    explicit TMainMenu(QWidget* parent = nullptr);
    void Loaded() override;

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;

private:
    void ToggleKeyboardMode();
};
