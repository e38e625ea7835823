// problab's entry: builds the four windows in their order and runs the message loop.
#include "forms/Unit1.h"
#include "forms/Unit2.h"
#include "forms/Unit3.h"
#include "forms/Unit4.h"
#include "platform/Forms.h"

int main(int argc, char** argv) {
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
