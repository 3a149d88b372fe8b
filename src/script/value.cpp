#include "script/value.h"

#include <cmath>
#include <limits>

namespace brindle {

const std::string& RValue::str() const {
    static const std::string empty;
    return (kind == kString && text) ? *text : empty;
}

int64_t Real_Round(double v) {
    if (std::isnan(v)) return 0;
    double r = std::nearbyint(v);  // the default rounding mode rounds half to even
    if (r >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
    if (r <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(r);
}

}  // namespace brindle
