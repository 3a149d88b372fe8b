#pragma once
// Runtime errors of game code and built-in functions. Message texts are fixed; callers pass them
// exactly as they stand.
#include <cstdint>
#include <string>
#include <string_view>

namespace brindle {

struct CallContext;
struct Game;

// What showing an error needs from the platform: the modal error dialog, clearing held input,
// and ending the game. The platform layer implements it with a real dialog; StderrErrorHost
// serves headless runs and brindle exec.
class ErrorHost {
  public:
    virtual ~ErrorHost() = default;
    // Shows the dialog with the whole memo, `message` being the newest entry. Returns true only
    // when the player chose Ignore; can_ignore false means the dialog has no Ignore button.
    virtual bool ShowErrorDialog(std::string_view memo, std::string_view message, bool can_ignore) = 0;
    // Releases every key and button held (keys released while the dialog was open).
    virtual void ClearInput() {}
    // Hands a message to the trace log.
    virtual void Trace(std::string_view) {}
    // A fatal error: request the end of the game with the error-abort code and terminate.
    virtual void EndGameOnError() {}
};

// Prints each message to standard error as the dialog would show it and answers with a fixed
// choice: Ignore by default, so tests and tools see every error; brindle exec answers Abort,
// the dialog's default button.
class StderrErrorHost : public ErrorHost {
  public:
    bool ignore = true;
    bool ended = false;
    bool ShowErrorDialog(std::string_view memo, std::string_view message, bool can_ignore) override;
    void EndGameOnError() override { ended = true; }
};

// The message as the dialog's memo shows it: lines split at carriage returns, line feeds dropped.
std::string Error_DialogText(std::string_view message);

// A failure found by a built-in function or by game code: reported with a header naming the
// action, event and object that were running. Non-fatal errors let the game go on.
void Error_ShowAction(CallContext& ctx, std::string_view message, bool fatal);
void Error_ShowAction(Game& game, std::string_view message, bool fatal);

// A message that carries its own context.
void Error_Show(CallContext& ctx, std::string_view message, bool fatal);
void Error_Show(Game& game, std::string_view message, bool fatal);

// The header text of Error_ShowAction, without the message.
std::string Error_ActionHeader(Game& game, bool fatal);
std::string Event_Name(Game& game, int32_t type, int32_t number);

}  // namespace brindle
