// The die dialog: chooses the face that is counted.
#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"
#include "ui_Unit3.h"

class TForm3 : public TForm, public Ui::TForm3 {
    Q_OBJECT
public:
    TForm3();
};

extern TForm3* Form3;
