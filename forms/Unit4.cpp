/*
 * Builds the About window from its ui layout, then calls Loaded.
 */
#include "forms/Unit4.h"

TForm4* Form4 = nullptr;

TForm4::TForm4() {
    setupUi(this);
    Loaded();
}
