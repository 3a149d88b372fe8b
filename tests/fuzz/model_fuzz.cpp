// libFuzzer target for the reader of model files (d3d_model_load): the input is the file's text.
// What was read writes back to a text that reads again to the same text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "graphics/d3d_model.h"

using namespace brindle;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    C3D_Model m;
    Model_FromText(m, text);
    // A count is never trusted beyond what the text could hold.
    if (m.entries.size() > size / 21 + 1) __builtin_trap();
    const std::string again = Model_ToText(m);
    C3D_Model n;
    Model_FromText(n, again);
    if (n.entries.size() != m.entries.size() || Model_ToText(n) != again) __builtin_trap();
    return 0;
}
