// Paths: "paths/STEM.toml" with the kind, closedness, precision and the waypoints.
#include <fmt/format.h>

#include <toml.hpp>

#include <cmath>
#include <sstream>

#include "project.h"
#include "toml_in.h"
#include "toml_out.h"
#include "world/paths.h"

namespace brindle::tools {

namespace {

// A real as TOML writes it back exactly (17 significant digits; always a float).
std::string Real(double v) {
    // TOML spells the special floats nan, inf and -inf, so they are returned before any
    // formatting.
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    std::string s = fmt::format("{:.17g}", v);
    // Seventeen significant digits read back to the same double. A result with no point or
    // exponent gets ".0" so that TOML reads a float: 3.0 prints as "3" and is written as "3.0".
    if (s.find_first_of(".eE") == std::string::npos) s += ".0";
    return s;
}

double Number(const toml::value& v) {
    // Whole numbers in the file, such as 10 in [10, 20, 4], are accepted and widened to double.
    return v.is_integer() ? static_cast<double>(v.as_integer()) : v.as_floating();
}

class PathCodec : public ResourceCodec {
  public:
    CStream Build(const ResourceFiles& files) const override {
        const std::string where = files.Path(".toml").string();
        const toml::value v = Toml_Parse(where);
        CStream record;
        // The record holds, in order, the version, kind, closed flag, precision and point count,
        // then x, y and speed as reals for each point. Dump reads it in the same order.
        record.WriteInteger(kPathVersion);
        record.WriteInteger(static_cast<int32_t>(toml::find_or<int64_t>(v, "kind", 0)));
        // Missing keys take their defaults: kind 0, closed true, precision 4 and no points.
        record.WriteBoolean(toml::find_or<bool>(v, "closed", true));
        record.WriteInteger(static_cast<int32_t>(toml::find_or<int64_t>(v, "precision", 4)));
        std::vector<toml::value> points;
        if (v.contains("points")) points = toml::find<std::vector<toml::value>>(v, "points");
        record.WriteInteger(static_cast<int32_t>(points.size()));
        for (size_t i = 0; i < points.size(); ++i) {
            if (!points[i].is_array() || points[i].as_array().size() != 3)
                throw BuildError(fmt::format("{}: point {} is [x, y, speed]", where, i));
            for (const toml::value& n : points[i].as_array()) {
                if (!n.is_integer() && !n.is_floating())
                    throw BuildError(fmt::format("{}: point {} holds a value that is not a number", where, i));
                record.WriteReal(Number(n));
            }
        }
        return record;
    }

    bool Dump(const ResourceFiles& files, CStream& record) const override {
        if (record.ReadInteger() != kPathVersion) return false;
        const int32_t kind = record.ReadInteger();
        const int32_t closed = record.ReadInteger();
        const int32_t precision = record.ReadInteger();
        const int32_t n = record.ReadInteger();
        if (closed != 0 && closed != 1) return false;  // keep unusual flags as stored
        // Each point is three reals taking 24 bytes, so what is left must be exactly n × 24. The
        // 64-bit product cannot overflow for any int32 n.
        if (n < 0 || static_cast<uint64_t>(n) * 24 != record.Remaining()) return false;
        TomlOut t;
        if (files.numbered) t.Key("index", int64_t{files.index});
        t.Key("kind", int64_t{kind});
        t.Key("closed", closed == 1);
        t.Key("precision", int64_t{precision});
        std::string text = t.Text();
        // The points are written by hand after TomlOut's keys, one inner array per line: "points =
        // [\n  [x, y, s],\n  [x, y, s]\n]\n", or "points = []\n" when there are none.
        text += "points = [";
        for (int32_t i = 0; i < n; ++i) {
            const double x = record.ReadReal(), y = record.ReadReal(), sp = record.ReadReal();
            text += fmt::format("{}\n  [{}, {}, {}]", i ? "," : "", Real(x), Real(y), Real(sp));
        }
        text += n ? "\n]\n" : "]\n";
        Project_WriteText(files.Path(".toml"), text);
        try {
            // The written file is built again and compared byte for byte. False means the text
            // form does not reproduce the record.
            CStream again = Build(files);
            return again.Data() == record.Data();
        } catch (const std::exception&) {
            return false;
        }
    }
};

}  // namespace

void Kinds_RegisterPaths() {
    Project_RegisterCodec(ResourceKind::kPath, std::make_unique<PathCodec>());
}

}  // namespace brindle::tools
