#include "forms/Unit3.h"

TForm3* Form3 = nullptr;

TForm3::TForm3() {
    setupUi(this);
    Loaded();
}
