/*
 * Runs two series of trials on the same outcome and shows each one's share of hits as text and as
 * a bar. The constructor connects the clicks and sets up the zero bars. The menu handlers preset
 * the edit field, banner and video name that the next run uses, so the controls themselves carry
 * the state between clicks.
 */
#include "forms/Unit1.h"

#include "engine/Engine.h"
#include "forms/Unit2.h"
#include "forms/Unit3.h"
#include "forms/Unit4.h"

TForm1* Form1 = nullptr;

TForm1::TForm1() {
    setupUi(this);
    SetOnClick(Button1, this, &TForm1::Button1Click);
    SetOnClick(N2, this, &TForm1::N2Click);
    SetOnClick(N3, this, &TForm1::N3Click);
    SetOnClick(N4, this, &TForm1::N4Click);
    Loaded();  // the player opens the coin video here; a failure throws, and no window is created
    // Must come before FormCreate, whose ResetBars adds the bars through Series1.
    Series1 = Chart1->Series(0);
    RunCreate([this] { FormCreate(this); });
}

void TForm1::ResetBars() {
    Chart1->Series(0)->Clear();
    Series1->Add(0.0, "Опыт № 1", kFirstBarColor);
    Series1->Add(0.0, "Опыт № 2", kSecondBarColor);
}

void TForm1::FormCreate(TObject*) {
    ResetBars();
    Memo1->Clear();
    Label5->SetCaption(kCoinBanner + "орел");
}

void TForm1::Button1Click(TObject*) {
    ResetBars();
    Memo1->Clear();
    Repaint();
    MediaPlayer1->SetWait(true);
    MediaPlayer1->Open();
    MediaPlayer1->Play();
    // The fields are read after the display is cleared and the video started, so a failed
    // conversion leaves zero bars.
    const std::int32_t n = StrToInt(Edit1->Text());
    const std::int32_t trials1 = StrToInt(Edit2->Text());
    const std::int32_t trials2 = StrToInt(Edit3->Text());
    const std::int32_t k = StrToInt(Edit4->Text());
    // A long count runs on a worker thread, and the video plays on meanwhile.
    const std::int32_t hits1 = engine::CountHits(n, k, trials1, RunOnWorkerThread);
    const std::int32_t hits2 = engine::CountHits(n, k, trials2, RunOnWorkerThread);
    // HitPercent throws when trials is zero; both calls come before the output, so no half result
    // appears. Halves round to even: 1 hit in 8 is 12.5 and gives 12.
    const std::int32_t p1 = engine::HitPercent(hits1, trials1);
    const std::int32_t p2 = engine::HitPercent(hits2, trials2);
    Memo1->Clear();
    Memo1->Lines()->Add("Вер. вып. в первом оп. = " + IntToStr(p1) + "%");
    Memo1->Lines()->Add("Вер. вып. во-втором оп. = " + IntToStr(p2) + "%");
    Series1->Clear();
    Series1->Add(p1, IntToStr(p1) + "%", kFirstBarColor);
    Series1->Add(p2, IntToStr(p2) + "%", kSecondBarColor);
    Memo1->Announce();
}

void TForm1::N2Click(TObject*) {
    Edit1->SetText("2");
    Form2->SetVisible(true);
    const QString t = Edit4->Text();
    // Only the exact text "1" is heads; every other outcome reads as tails.
    const QString side = t == "1" ? "орел" : "решку";
    Label5->SetCaption(kCoinBanner + side);
    // Goes through the global Form1, which must be set by then.
    Form1->MediaPlayer1->SetFileName("Руб.wmv");
}

void TForm1::N3Click(TObject*) {
    Edit1->SetText("6");
    Form3->SetVisible(true);
    const QString t = Edit4->Text();
    Label5->SetCaption(kDieBanner + t);
    Form1->MediaPlayer1->SetFileName("Куб.wmv");
}

void TForm1::N4Click(TObject*) { Form4->SetVisible(true); }
