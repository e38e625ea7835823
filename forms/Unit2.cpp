/*
 * Each button writes its code, "1" or "2", into Form1's Edit4, then sets Label5's caption before
 * Announce, which speaks that caption; Form1 must already exist.
 */
#include "forms/Unit2.h"

#include "forms/Unit1.h"

TForm2* Form2 = nullptr;

TForm2::TForm2() {
    setupUi(this);
    SetOnClick(BitBtn1, this, &TForm2::BitBtn1Click);
    SetOnClick(BitBtn2, this, &TForm2::BitBtn2Click);
    Loaded();
}

void TForm2::BitBtn1Click(TObject*) {
    Form1->Edit4->SetText("1");
    Form1->Label5->SetCaption(kCoinBanner + "орел");
    Form1->Label5->Announce();
    Close();
}

void TForm2::BitBtn2Click(TObject*) {
    Form1->Edit4->SetText("2");
    Form1->Label5->SetCaption(kCoinBanner + "решку");
    Form1->Label5->Announce();
    Close();
}
