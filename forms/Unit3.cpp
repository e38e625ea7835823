/*
 * Passes the chosen die face to Form1: each of the six handlers calls FaceClick with its own
 * digit, which fills Edit4, captions and announces Label5 and closes the dialog.
 */
#include "forms/Unit3.h"

#include "forms/Unit1.h"

TForm3* Form3 = nullptr;

TForm3::TForm3() {
    setupUi(this);
    SetOnClick(BitBtn1, this, &TForm3::BitBtn1Click);
    SetOnClick(BitBtn2, this, &TForm3::BitBtn2Click);
    SetOnClick(BitBtn3, this, &TForm3::BitBtn3Click);
    SetOnClick(BitBtn4, this, &TForm3::BitBtn4Click);
    SetOnClick(BitBtn5, this, &TForm3::BitBtn5Click);
    SetOnClick(BitBtn6, this, &TForm3::BitBtn6Click);
    Loaded();
}

template <char K>
void TForm3::FaceClick(TObject*) {
    Form1->Edit4->SetText(QString(QChar(K)));
    // Read back from the field, so the banner names what Edit4 now holds; the caption must be set
    // before Announce, which speaks it.
    const QString face = Form1->Edit4->Text();
    Form1->Label5->SetCaption(kDieBanner + face);
    Form1->Label5->Announce();
    Close();
}

void TForm3::BitBtn1Click(TObject* Sender) { FaceClick<'1'>(Sender); }
void TForm3::BitBtn2Click(TObject* Sender) { FaceClick<'2'>(Sender); }
void TForm3::BitBtn3Click(TObject* Sender) { FaceClick<'3'>(Sender); }
void TForm3::BitBtn4Click(TObject* Sender) { FaceClick<'4'>(Sender); }
void TForm3::BitBtn5Click(TObject* Sender) { FaceClick<'5'>(Sender); }
void TForm3::BitBtn6Click(TObject* Sender) { FaceClick<'6'>(Sender); }
