// The main window.
//
// A run: "Начать опыт" calls Button1Click, which empties the result box and puts the two
// zero bars back, repaints, reopens the video named by MediaPlayer1's FileName and starts it
// in Panel1, then reads Edit1 (number of outcomes), Edit2 and Edit3 (trial counts) and Edit4
// (the counted outcome), counts both experiments with the engine (a long count on worker
// threads, while the GUI thread goes on showing the video and defers user input), and writes
// the two percentages into Memo1 and as the two bars of Series1. A failure at any step is
// reported by the application and leaves what was done so far. The type menu (N2Click,
// N3Click) and the dialogs of Unit2 and Unit3 only write Edit1, Edit4, the banner Label5 and
// the file name; the run reads them when it starts.
#pragma once

#include "platform/Chart.h"
#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/WorkerThread.h"
#include "platform/media/MPlayer.h"
#include "ui_Unit1.h"

// The bars' colours, as colours are stored: the first experiment's red (clRed), the second's
// green.
constexpr TColor kFirstBarColor = 255;
constexpr TColor kSecondBarColor = 65025;
// The banner's text before the outcome it names: the coin's side, or the die's number.
inline const QString kCoinBanner = "Опыт с монетой\nвыбрасываем ";
inline const QString kDieBanner = "Опыт с кубиком\nвыбрасываем число ";

class TForm1 : public TForm, public Ui::TForm1 {
    Q_OBJECT
public:
    TForm1();

    TBarSeries* Series1 = nullptr;

    void FormCreate(TObject* Sender);
    void ResetBars();
    void Button1Click(TObject* Sender);
    void N2Click(TObject* Sender);
    void N3Click(TObject* Sender);
    void N4Click(TObject* Sender);
};

extern TForm1* Form1;
