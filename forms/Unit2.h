// The coin dialog: chooses heads or tails as the counted outcome.
#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"
#include "ui_Unit2.h"

class TForm2 : public TForm, public Ui::TForm2 {
    Q_OBJECT
public:
    TForm2();

    void BitBtn1Click(TObject* Sender);
    void BitBtn2Click(TObject* Sender);
};

extern TForm2* Form2;
