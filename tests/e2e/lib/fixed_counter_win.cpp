// The Windows e2e tests' counter: what the preloaded library does for the Linux program, for a
// Windows program under Wine, where nothing can be preloaded into it. Qt loads this generic
// plugin into the program at start-up (QT_QPA_GENERIC_PLUGINS=fixedcounter, its folder on
// QT_PLUGIN_PATH). While PROBLAB_COUNTER is set, it points the program's own import of
// QueryPerformanceCounter, the counter its experiments are seeded from, at a function that
// answers that value, so a run's outcome is known. Qt's and the media layer's calls go through
// their own imports and keep the real time.
#include <windows.h>

#include <QGenericPlugin>
#include <cstdio>
#include <cstring>

namespace {

LONGLONG g_counter = 0;

BOOL WINAPI FixedCounter(LARGE_INTEGER* count) {
    count->QuadPart = g_counter;
    return TRUE;
}

bool RedirectCounter() {
    auto* const base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* dll = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); dll->Name != 0;
         ++dll) {
        if (lstrcmpiA(reinterpret_cast<const char*>(base + dll->Name), "kernel32.dll") != 0) continue;
        auto* name = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + dll->OriginalFirstThunk);
        auto* slot = reinterpret_cast<IMAGE_THUNK_DATA*>(base + dll->FirstThunk);
        for (; name->u1.AddressOfData != 0; ++name, ++slot) {
            if (IMAGE_SNAP_BY_ORDINAL(name->u1.Ordinal)) continue;
            const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + name->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), "QueryPerformanceCounter") != 0) continue;
            DWORD protection;
            if (!VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, PAGE_READWRITE, &protection))
                return false;
            slot->u1.Function = reinterpret_cast<ULONG_PTR>(&FixedCounter);
            VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, protection, &protection);
            return true;
        }
    }
    return false;
}

}  // namespace

class FixedCounterPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "fixed_counter_win.json")

public:
    QObject* create(const QString&, const QString&) override {
        const QByteArray fixed = qgetenv("PROBLAB_COUNTER");
        if (!fixed.isEmpty()) {
            g_counter = fixed.toLongLong();
            // A test that asked for a fixed counter and did not get one would wait for outcomes
            // that chance decides.
            if (!RedirectCounter()) {
                std::fputs("fixedcounter: the program imports no QueryPerformanceCounter from kernel32\n", stderr);
                qFatal("fixedcounter: the program imports no QueryPerformanceCounter from kernel32");
            }
        }
        // Qt keeps what a generic plugin makes until the application ends; nothing else is needed.
        return new QObject;
    }
};

#include "fixed_counter_win.moc"
