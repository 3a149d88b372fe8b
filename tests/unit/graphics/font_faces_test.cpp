// The faces that stand in for the platform's common face names, found among the fonts the setup
// script installs (the tests run with tests/fontconfig/fonts.conf), and the trace lines naming them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "graphics/font_raster.h"
#include "platform/trace.h"

namespace brindle {
namespace {

// Opens the face at size 16 and gives only the file name of the chosen font, or "none" when Open
// fails.
std::string FileOf(std::string_view name, bool bold, bool italic) {
    FontRasterizer r;
    if (!r.Open(name, 16, bold, italic)) return "none";
    return std::filesystem::path(r.File()).filename().string();
}

TEST(FontFaces, CommonFacesHaveTheirStandIns) {
    const struct {
        const char* name;
        bool bold, italic;
        const char* file;
    } cases[] = {
        {"Arial", false, false, "LiberationSans-Regular.ttf"},
        {"arial", true, false, "LiberationSans-Bold.ttf"},
        {"Times New Roman", false, true, "LiberationSerif-Italic.ttf"},
        {"Courier New", true, true, "LiberationMono-BoldItalic.ttf"},
        {"Verdana", false, false, "DejaVuSans.ttf"},
        {"Comic Sans MS", true, false, "DejaVuSans-Bold.ttf"},
        {"Georgia", false, false, "DejaVuSerif.ttf"},
        {"Lucida Console", false, false, "DejaVuSansMono.ttf"},
        {"DejaVu Serif", false, false, "DejaVuSerif.ttf"},  // an installed face is itself
        {"No Such Face", false, false, "LiberationSans-Regular.ttf"},
        {"", false, false, "LiberationSans-Regular.ttf"},
    };
    // An unknown or empty name gets the same regular sans file that "Arial" gets.
    for (const auto& c : cases) EXPECT_EQ(FileOf(c.name, c.bold, c.italic), c.file) << c.name;
}

TEST(FontFaces, TheTraceNamesTheFileAndAnyFallback) {
    const std::string path = (std::filesystem::path(testing::TempDir()) / "font_faces_trace.log").string();
    // Removing any older log first means the searches below see only this run's lines.
    std::filesystem::remove(path);
    Trace_Setup(true, path);
    FileOf("Arial", false, false);
    FileOf("Nonexistent Face", false, false);
    // Tracing is switched off before the log is read.
    Trace_Setup(false, "Trace.log");
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(
        text.str().find("Font \"Arial\": stand-in Liberation Sans (/usr/share/fonts/truetype/liberation2/"
                        "LiberationSans-Regular.ttf)"),
        std::string::npos)
        << text.str();
    // An unknown name is logged as a fallback, with the face chosen instead.
    EXPECT_NE(text.str().find("Font \"Nonexistent Face\": fallback Liberation Sans ("), std::string::npos)
        << text.str();
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace brindle
