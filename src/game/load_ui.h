#pragma once
// What the loading sequence needs of the loading form: it is told when the settings are known,
// how far loading has come, and when it is done.
#include <string_view>

namespace brindle {

struct GameSettings;

class LoadUI {
public:
    virtual ~LoadUI() = default;
    // Load_Init: called once the settings are read; showtext is the game's debug flag.
    virtual void Init(const GameSettings& settings, bool showtext) = 0;
    // Load_Progress: moves the bar, names the stage, writes the stage to the trace log and pumps
    // window messages.
    virtual void Progress(int percent, std::string_view text) = 0;
    // Load_Done: hides the form and frees its images.
    virtual void Done() = 0;
};

// A loading form that shows nothing, for tools and tests.
class NullLoadUI : public LoadUI {
public:
    void Init(const GameSettings&, bool) override {}
    void Progress(int, std::string_view) override {}
    void Done() override {}
};

}  // namespace brindle
