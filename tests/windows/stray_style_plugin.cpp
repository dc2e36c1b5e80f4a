// SPDX-License-Identifier: GPL-3.0-or-later
// A style plugin a child's account could leave in a folder above the program
// (C:\plugins\styles beside a C:\lib\libQt6Core.a): loaded, it says so in
// C:\vespra-test\stray-plugin-loaded.txt. The program must never load it.
#include <windows.h>

#include <QStyle>
#include <QStylePlugin>

#include <cstdio>

namespace {

void sayLoaded() {
    if (std::FILE* out = std::fopen("C:\\vespra-test\\stray-plugin-loaded.txt", "a")) {
        std::fprintf(out, "%lu\n", GetCurrentProcessId());
        std::fclose(out);
    }
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) sayLoaded();
    return TRUE;
}

class StrayStyle final : public QStylePlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QStyleFactoryInterface_iid FILE "stray_style_plugin.json")

public:
    QStyle* create(const QString&) override {
        sayLoaded();
        return nullptr;
    }
};

#include "stray_style_plugin.moc"
