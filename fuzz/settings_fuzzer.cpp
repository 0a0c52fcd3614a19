// libFuzzer target: any bytes as a settings file. Reading never fails; what it reads must be a
// fixed point: written out and read again it gives the same file.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "settings/ini_file.h"
#include "settings/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const nv::SettingsContext ctx;
    nv::IniFile ini = nv::IniFile::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    nv::Settings settings = nv::ReadSettings(ini, ctx);
    nv::WriteSettings(settings, ini);
    const std::string once = ini.text();

    nv::IniFile again = nv::IniFile::parse(once);
    nv::WriteSettings(nv::ReadSettings(again, ctx), again);
    if (again.text() != once) {
        std::fprintf(stderr,
                     "settings: a file written from what was read reads differently\n--- first\n%s\n--- "
                     "second\n%s\n",
                     once.c_str(), again.text().c_str());
        std::abort();
    }
    return 0;
}
