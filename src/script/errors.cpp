#include "script/errors.h"

#include <cstdio>
#include <string>

namespace brindle {

// Provisional: writes the message to standard error until the error dialog and log exist.
void Error_ShowAction(CallContext& ctx, std::string_view message, bool fatal) { Error_Show(ctx, message, fatal); }

void Error_Show(CallContext&, std::string_view message, bool fatal) {
    std::fprintf(stderr, "%s%.*s\n", fatal ? "FATAL ERROR: " : "ERROR: ", static_cast<int>(message.size()),
                 message.data());
}

}  // namespace brindle
