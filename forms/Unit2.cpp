#include "forms/Unit2.h"

TForm2* Form2 = nullptr;

TForm2::TForm2() {
    setupUi(this);
    Loaded();
}
