// problab's entry: answers --version and --help, or builds the four windows in their order and
// runs the message loop.
#include <cstdio>
#include <cstring>

#include "forms/Unit1.h"
#include "forms/Unit2.h"
#include "forms/Unit3.h"
#include "forms/Unit4.h"
#include "platform/Forms.h"

namespace {

const char kUsage[] =
    "Использование: problab [--help] [--version]\n"
    "Опыты по теории вероятности: программа бросает монету или кубик\n"
    "в двух опытах и показывает, как часто выпал выбранный исход,\n"
    "в процентах и двумя столбиками.\n"
    "Ролики «Руб.wmv» и «Куб.wmv» она ищет в папке, из которой её запустили,\n"
    "затем в своей папке данных: ../share/problab от папки программы после\n"
    "установки, иначе в папке самой программы.\n"
    "  --help     эта справка\n"
    "  --version  версия программы\n"
    "\n"
    "Usage: problab [--help] [--version]\n"
    "Experiments in probability theory: the program tosses a coin or throws\n"
    "a die in two experiments and shows how often the chosen outcome came up,\n"
    "as percentages and as two bars.\n"
    "It looks for its videos \"Руб.wmv\" and \"Куб.wmv\" in the folder it is\n"
    "started from, then in its data folder: ../share/problab from the\n"
    "program's folder when installed, otherwise the program's own folder.\n"
    "  --help     this text\n"
    "  --version  the program's version\n";

}  // namespace

int main(int argc, char** argv) {
    // Answered before any window system is touched, so they work without a display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::fputs("problab " PROBLAB_VERSION "\n", stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    TApplication application(argc, argv);
    try {
        Application->CreateForm(Form1);
        Application->CreateForm(Form2);
        Application->CreateForm(Form3);
        Application->CreateForm(Form4);
        return Application->Run();
    } catch (const Exception& e) {
        // Nothing is shown but the failure; the program ends without a window.
        Application->ShowStartupFailure(e);
        return 1;
    }
}
