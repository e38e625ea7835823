// A window's label, with the bold that a face without a bold of its own is drawn in.
#pragma once

#include <QLabel>
#include <QString>

#include "platform/Component.h"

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
