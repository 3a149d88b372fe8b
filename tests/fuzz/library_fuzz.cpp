// libFuzzer target for the text readers of game code: the container texts of ds_*_read and INI
// files. The first byte picks the reader; the rest is the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "functions/ds.h"
#include "functions/ini.h"

using namespace brindle;

namespace {

template <class T>
void ReadTwice(const std::string& text) {
    T c;
    if (c.ReadFromString(text) == DsRead::Ok) {
        // What was read writes back to a text that reads again the same way.
        std::string again = c.WriteToString();
        T d;
        if (d.ReadFromString(again) != DsRead::Ok || d.WriteToString() != again) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 7) {
        case 0: ReadTwice<CDS_Stack>(text); break;
        case 1: ReadTwice<CDS_Queue>(text); break;
        case 2: ReadTwice<CDS_List>(text); break;
        case 3: ReadTwice<CDS_Map>(text); break;
        case 4: ReadTwice<CDS_Priority>(text); break;
        case 5: ReadTwice<CDS_Grid>(text); break;
        default: {
            CIniFile ini("fuzz.ini");
            ini.Load(text);
            CIniFile again("fuzz.ini");
            again.Load(ini.Save());
            for (const auto& s : ini.Sections()) {
                for (const auto& line : s.lines) (void)IniReadReal(line);
            }
            break;
        }
    }
    return 0;
}
