// The die dialog: chooses the face that is counted.
#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"
#include "ui_Unit3.h"

class TForm3 : public TForm, public Ui::TForm3 {
    Q_OBJECT
public:
    TForm3();

    void BitBtn1Click(TObject* Sender);
    void BitBtn2Click(TObject* Sender);
    void BitBtn3Click(TObject* Sender);
    void BitBtn4Click(TObject* Sender);
    void BitBtn5Click(TObject* Sender);
    void BitBtn6Click(TObject* Sender);

private:
    // The six buttons do the same with their own digit K.
    template <char K>
    void FaceClick(TObject* Sender);
};

extern TForm3* Form3;
