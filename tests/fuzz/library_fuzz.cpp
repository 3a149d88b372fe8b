// libFuzzer target for the text readers of game code: the container texts of ds_*_read and INI
// files. The first byte picks the reader; the rest is the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "data/ds.h"
#include "host/ini.h"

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

// The rest of the input as a program of map operations on a small pool of keys (whole numbers
// near 0 for the dense part, large ones, -0, fractions, strings), with precision changes and text
// round trips, so that the hash index, the dense part and the ordered search all get hostile work.
void MapProgram(const std::string& ops) {
    static const RValue kKeys[] = {RValue(0.0),   RValue(-0.0),  RValue(1.0),    RValue(2.0),      RValue(3.0),
                                   RValue(63.0),  RValue(64.0),  RValue(1e6),    RValue(549755813888.0),
                                   RValue(-5.0),  RValue(0.5),   RValue(2.0000001), RValue(std::string("a")),
                                   RValue(std::string("b")), RValue(std::string(""))};
    static const double kPrecisions[] = {1e-7, 0.0, 0.5, 1.0, 2.5, -1.0};
    constexpr size_t nk = sizeof kKeys / sizeof kKeys[0];
    CDS_Map m;
    double precision = 1e-7;
    for (size_t i = 0; i + 1 < ops.size(); i += 2) {
        const auto op = static_cast<uint8_t>(ops[i]);
        const RValue& k = kKeys[static_cast<uint8_t>(ops[i + 1]) % nk];
        switch (op % 10) {
            case 0: m.Add(k, RValue(static_cast<double>(i)), precision); break;
            case 1: m.Replace(k, RValue(static_cast<double>(i)), precision); break;
            case 2: m.Delete(k, precision); break;
            case 3: (void)m.Find(k, precision); break;
            case 4: (void)m.FindNext(k, precision); break;
            case 5: (void)m.FindPrevious(k, precision); break;
            case 6: (void)m.FindFirst(), (void)m.FindLast(); break;
            case 7: precision = kPrecisions[static_cast<uint8_t>(ops[i + 1]) % 6]; break;
            case 8: {
                CDS_Map copy;
                if (copy.ReadFromString(m.WriteToString()) != DsRead::Ok || copy.Size() != m.Size()) __builtin_trap();
                m = std::move(copy);
                break;
            }
            default: m.Clear(); break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 8) {
        case 0: ReadTwice<CDS_Stack>(text); break;
        case 1: ReadTwice<CDS_Queue>(text); break;
        case 2: ReadTwice<CDS_List>(text); break;
        case 3: ReadTwice<CDS_Map>(text); break;
        case 4: ReadTwice<CDS_Priority>(text); break;
        case 5: ReadTwice<CDS_Grid>(text); break;
        case 6: MapProgram(text); break;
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
