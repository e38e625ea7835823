// box_text.exe: prints, in UTF-8, the title of every visible dialog window (message boxes
// among them) and the texts of its controls, one a line; exits 1 when there is none. The e2e
// tests read a Windows message box with it where the box cannot copy its text itself: Wine's
// message boxes ignore the Ctrl+C with which Windows' copy theirs to the clipboard.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::wstring Text(HWND window) {
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

void Print(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                         nullptr);
    std::string utf8(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), utf8.data(), size, nullptr, nullptr);
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fputc('\n', stdout);
}

BOOL CALLBACK PrintChild(HWND child, LPARAM) {
    Print(Text(child));
    return TRUE;
}

BOOL CALLBACK PrintIfDialog(HWND window, LPARAM param) {
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    if (!IsWindowVisible(window) || std::wstring(name) != L"#32770") return TRUE;  // the dialogs' class
    *reinterpret_cast<bool*>(param) = true;
    Print(Text(window));
    EnumChildWindows(window, PrintChild, 0);
    return TRUE;
}

}  // namespace

int main() {
    bool found = false;
    EnumWindows(PrintIfDialog, reinterpret_cast<LPARAM>(&found));
    return found ? 0 : 1;
}
