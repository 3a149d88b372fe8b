/*
 * Builds and reports runtime error messages. Error_Show does the reporting. It traces the message,
 * adds it to the memo the ErrorHost dialog shows, and clears input. It can also append to
 * game_errors.log, and it records the last error. When the error is fatal, it asks the game to
 * abort. Error_ShowAction puts a header in front, built from the running EventContext, which names
 * the event through Event_Name and the key, mouse and other helpers. Error_DialogText turns line
 * ends into the form StderrErrorHost prints.
 */
#include "script/errors.h"

#include <cstdio>
#include <string>

#include "game/game.h"
#include "script/functions.h"
#include "world/input_state.h"

namespace brindle {

namespace {

// Header lines end with carriage return plus line feed, like the separators Error_Show writes to
// the memo and log.
const char* const kCRLF = "\r\n";

std::string KeyName(int32_t key) {
    switch (key) {
        case 0:
            return "<no key>";
        case 1:
            return "<any key>";
        case 8:
            return "<Backspace>";
        case 9:
            return "<Tab>";
        case 13:
            return "<Enter>";
        case 16:
            return "<Shift>";
        case 17:
            return "<Ctrl>";
        case 18:
            return "<Alt>";
        case 27:
            return "<Escape>";
        case 32:
            return "<Space>";
        case 33:
            return "<Page Up>";
        case 34:
            return "<Page Down>";
        case 35:
            return "<End>";
        case 36:
            return "<Home>";
        case 37:
            return "<Left>";
        case 38:
            return "<Up>";
        case 39:
            return "<Right>";
        case 40:
            return "<Down>";
        case 45:
            return "<Insert>";
        case 46:
            return "<Delete>";
        case 106:
            return "Keypad *";
        case 107:
            return "Keypad +";
        case 109:
            return "Keypad -";
        case 110:
            return "Keypad .";
        case 111:
            return "Keypad /";
        default:
            break;
    }
    // Digits and capital letters show as their own character, so 65 gives "A-key". Keypad digits
    // count from 0, so 96 gives "Keypad 0". Function keys count from 1, so 112 - 111 gives "F1".
    if ((key >= 48 && key <= 57) || (key >= 65 && key <= 90))
        return std::string(1, static_cast<char>(key)) + "-key";
    if (key >= 96 && key <= 105) return "Keypad " + std::to_string(key - 96);
    if (key >= 112 && key <= 123) return "F" + std::to_string(key - 111);
    return "<unknown>";
}

std::string MouseName(int32_t n) {
    static const char* const kFirst[] = {"Left Button",     "Right Button",  "Middle Button",
                                         "No Button",       "Left Pressed",  "Right Pressed",
                                         "Middle Pressed",  "Left Released", "Right Released",
                                         "Middle Released", "Mouse Enter",   "Mouse Leave"};
    static const char* const kGlob[] = {"Glob Left Button",   "Glob Right Button",   "Glob Middle Button",
                                        "Glob Left Pressed",  "Glob Right Pressed",  "Glob Middle Pressed",
                                        "Glob Left Released", "Glob Right Released", "Glob Middle Released"};
    static const char* const kJoy[] = {"Left", "Right", "Up", "Down"};
    // Codes 0..11 index kFirst directly, and gaps such as 12..15, 20 and 59 fall through to
    // "<unknown>". Joystick buttons count from 1, so 21 gives "Joystick 1 Button 1" and 36 gives
    // "Joystick 2 Button 1".
    if (n >= 0 && n <= 11) return kFirst[n];
    if (n >= 16 && n <= 19) return std::string("Joystick 1 ") + kJoy[n - 16];
    if (n >= 21 && n <= 28) return "Joystick 1 Button " + std::to_string(n - 20);
    if (n >= 31 && n <= 34) return std::string("Joystick 2 ") + kJoy[n - 31];
    if (n >= 36 && n <= 43) return "Joystick 2 Button " + std::to_string(n - 35);
    if (n >= 50 && n <= 58) return kGlob[n - 50];
    if (n == 60) return "Mouse Wheel Up";
    if (n == 61) return "Mouse Wheel Down";
    return "<unknown>";
}

std::string OtherName(int32_t n) {
    static const char* const kFirst[] = {
        "Outside Room", "Intersect Boundary", "Game Start",    "Game End",    "Room Start",
        "Room End",     "No More Lives",      "Animation End", "End Of Path", "No More Health"};
    if (n >= 0 && n <= 9) return kFirst[n];
    // User events count from 0, so 10 gives "User Defined 0" and 25 gives 15. Views count the same
    // way, so 47 gives "Outside View 7".
    if (n >= 10 && n <= 25) return "User Defined " + std::to_string(n - 10);
    if (n == 30) return "Close Button";
    if (n >= 40 && n <= 47) return "Outside View " + std::to_string(n - 40);
    if (n >= 50 && n <= 57) return "Boundary View " + std::to_string(n - 50);
    return "<unknown>";
}

std::string NameOr(const std::function<std::string(int32_t)>& fn, int32_t index) {
    // The trigger and time line name callbacks are optional. An unset one yields "<undefined>"
    // instead of calling an empty std::function, which would throw bad_function_call.
    return fn ? fn(index) : std::string("<undefined>");
}

}  // namespace

bool StderrErrorHost::ShowErrorDialog(std::string_view, std::string_view message, bool can_ignore) {
    std::string text = Error_DialogText(message);
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    // Prints the converted message, not the memo. True (go on) only when Ignore is offered and the
    // host is set to ignore; a false answer makes Error_Show treat the error as fatal.
    return can_ignore && ignore;
}

std::string Error_DialogText(std::string_view message) {
    std::string out;
    out.reserve(message.size());
    // A line feed after a carriage return belongs to it; a line feed alone (code written with
    // Linux line ends) breaks the line too.
    for (size_t i = 0; i < message.size(); ++i) {
        const char c = message[i];
        // "a\r\nb" and "a\nb" both give "a\nb". A leading "\n" is a break too, since there is no
        // character before it to check.
        if (c == '\r' || (c == '\n' && (i == 0 || message[i - 1] != '\r'))) {
            out += '\n';
        } else if (c != '\n') {
            out += c;
        }
    }
    return out;
}

std::string Event_Name(Game& game, int32_t type, int32_t number) {
    switch (type) {
        case 0:
            return "Create Event";
        case 1:
            return "Destroy Event";
        case 2:
            return "Alarm Event for alarm " + std::to_string(number);
        case 3: {
            // Number 0 is the plain step, so its name starts with a space: " Step Event".
            const char* step = number == 0 ? "" : number == 1 ? "Begin" : number == 2 ? "End" : "<unknown>";
            return std::string(step) + " Step Event";
        }
        case 4:
            return "Collision Event with object " + std::string(game.world.objects.Name(number));
        case 5:
            return "Keyboard Event for " + KeyName(number) + " Key";
        case 6:
            return "Mouse Event for " + MouseName(number);
        case 7:
            return "Other Event: " + OtherName(number);
        case 8:
            return "Draw Event";
        case 9:
            return "Key Press Event for " + KeyName(number) + " Key";
        case 10:
            return "Key Release Event for " + KeyName(number) + " Key";
        case 11:
            return "Trigger Event: " + NameOr(game.script.trigger_name, number);
        default:
            return "<Unknown Event>";
    }
}

std::string Error_ActionHeader(Game& game, bool fatal) {
    const EventContext& ev = game.world.ev;
    std::string s = fatal ? "FATAL ERROR in" : "ERROR in";
    s += kCRLF;
    // Action numbers are stored from 0 and shown from 1.
    s += "action number " + std::to_string(ev.event_action + 1) + kCRLF;
    // A time line action has no object event. The step number and the time line's name, whose
    // index is held in event_object, replace the event and object lines.
    if (ev.event_type == kTimelineEventType) {
        s += "at time step " + std::to_string(ev.event_number) + kCRLF;
        s += "of time line " + NameOr(game.script.timeline_name, ev.event_object) + ":" + kCRLF + kCRLF;
    } else {
        s += "of " + Event_Name(game, ev.event_type, ev.event_number) + kCRLF;
        s += "for object " + std::string(game.world.objects.Name(ev.event_object)) + ":" + kCRLF + kCRLF;
    }
    return s;
}

void Error_ShowAction(Game& game, std::string_view message, bool fatal) {
    Error_Show(game, Error_ActionHeader(game, fatal) + std::string(message), fatal);
}

void Error_Show(Game& game, std::string_view message, bool fatal) {
    ScriptRuntime& rt = game.script;
    ErrorHost& host = *rt.error_host;
    host.Trace(message);
    // Once a fatal error has started ending the game, later errors are only traced, with no
    // dialog, log entry or state change.
    if (rt.ending_on_error) return;
    if (rt.opts.aborterrors) fatal = true;
    if (rt.opts.showerrors) {
        // The memo keeps every error shown during the run, each after a separator line, and the
        // dialog gets the whole memo.
        rt.memo += "\r\n___________________________________________\r\n";
        rt.memo += message;
        // With aborterrors set, or when the player does not choose Ignore, the error becomes
        // fatal.
        if (!host.ShowErrorDialog(rt.memo, message, !fatal)) fatal = true;
    }
    Input_ClearAll(game.world.input);
    if (rt.opts.logerrors) {
        // The first write of the run truncates the log and later ones append. The flag drops even
        // when the file cannot be opened.
        if (std::FILE* f = std::fopen("game_errors.log", rt.first_log_write ? "wb" : "ab")) {
            std::string text(message);
            text += "\r\n\r\n\r\n";
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        }
        rt.first_log_write = false;
    }
    rt.error_last = std::string(message);
    rt.error_occurred = true;
    if (fatal) {
        // Set before the host ends the game, so that errors raised while ending are only traced.
        rt.ending_on_error = true;
        game.Run_NewRoom = kRequestAbort;
        host.EndGameOnError();
    }
}

void Error_ShowAction(CallContext& ctx, std::string_view message, bool fatal) {
    Error_ShowAction(ctx.game, message, fatal);
}

void Error_Show(CallContext& ctx, std::string_view message, bool fatal) {
    Error_Show(ctx.game, message, fatal);
}

}  // namespace brindle
