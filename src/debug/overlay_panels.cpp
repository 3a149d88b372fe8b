/*
 * Builds the ImGui content of the debug window each frame. Panel_Debug draws the run state,
 * buttons and code line, then tabs for watches, globals, instances and the profile; Panel_Messages
 * draws a separate window of messages. The panels read the Debugger's state directly and change
 * the game only through DebugCommands sent with Panel_Post, which drops them when the last input
 * came from a script that carries its own commands. OverlayPanels holds the text buffers and flags
 * that must last from one frame to the next, and every function here must run between ImGui's
 * NewFrame and Render.
 */
#include "debug/overlay_panels.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "debug/debugger.h"
#include "debug/profiler.h"
#include "game/game.h"
#include "world/instances.h"
#include "world/room.h"

namespace brindle {

namespace {

void Text(const std::string& s) {
    // Draws the string as it is, up to its explicit end, so characters such as % are not taken as
    // printf formatting.
    ImGui::TextUnformatted(s.c_str(), s.c_str() + s.size());
}

// The display pages keep CR LF line ends for copying; ImGui wants plain line feeds.
std::string Lines(std::string page) {
    // Removes every carriage return, not only those before line feeds.
    page.erase(std::remove(page.begin(), page.end(), '\r'), page.end());
    return page;
}

void Controls(Game& game, OverlayPanels& p) {
    Debugger& d = Debugger_Of(game);
    // An ended run reads "ended" even when it is also paused.
    const char* state = !game.Run_Running ? "ended" : game.Run_Paused ? "paused" : "running";
    Text(fmt::format("{}  step {}  fps {}  room {}", state, game.world.Run_StepCount, game.world.fps,
                     game.world.rooms.Name(game.world.room_index)));
    const struct {
        const char* label;
        DebugAction action;
    } buttons[] = {{"Run", DebugAction::Run},
                   {"Pause", DebugAction::Pause},
                   {"Step", DebugAction::Step},
                   {"Restart", DebugAction::Restart},
                   {"End", DebugAction::End}};
    // SameLine after each button keeps them all in one row; NewLine then ends that row.
    for (const auto& b : buttons) {
        if (ImGui::Button(b.label)) Panel_Post(game, p, {b.action, {}});
        ImGui::SameLine();
    }
    ImGui::NewLine();
    Text(d.selected >= 0 ? fmt::format("Code for instance {}:", d.selected)
                         : std::string("Code for the game:"));
    // A one-shot request from Ctrl+E: focus goes to the next item, the code field, on this frame
    // only.
    if (p.focusCode) {
        ImGui::SetKeyboardFocusHere();
        p.focusCode = false;
    }
    // Enter on a line that is not empty posts it as code and empties the field; an empty line
    // posts nothing.
    if (ImGui::InputText("##code", p.code, sizeof p.code, ImGuiInputTextFlags_EnterReturnsTrue) &&
        p.code[0]) {
        Panel_Post(game, p, {DebugAction::Exec, p.code});
        p.code[0] = '\0';
    }
    // Shows at most the last four log entries: with ten entries, from is 6 and entries 6 to 9 are
    // drawn.
    const size_t from = d.log.size() > 4 ? d.log.size() - 4 : 0;
    for (size_t i = from; i < d.log.size(); ++i) Text(d.log[i]);
}

void Watches(Game& game, OverlayPanels& p) {
    Debugger& d = Debugger_Of(game);
    for (size_t i = 0; i < d.watches.size(); ++i) {
        // Every watch row uses the same "##w" label, so the index is pushed to keep the fields
        // apart.
        ImGui::PushID(static_cast<int>(i));
        char buf[256];
        // The field starts each frame from the watch's expression, truncated by snprintf to 255
        // characters.
        std::snprintf(buf, sizeof buf, "%s", d.watches[i].expr.c_str());
        ImGui::SetNextItemWidth(140);
        if (ImGui::InputText("##w", buf, sizeof buf, ImGuiInputTextFlags_EnterReturnsTrue))
            Panel_Post(game, p, {DebugAction::Edit, buf, static_cast<int32_t>(i + 1)});
        ImGui::SameLine();
        // A watch whose evaluation failed shows its value text in red.
        if (d.watches[i].failed) {
            ImGui::TextColored(ImVec4(1, 0.4f, 0.4f, 1), "%s", d.watches[i].value.c_str());
        } else {
            Text(d.watches[i].value);
        }
        ImGui::PopID();
    }
    ImGui::SetNextItemWidth(140);
    // As with the code line, Enter on a text that is not empty adds a watch and clears the field.
    if (ImGui::InputText("new watch", p.watch, sizeof p.watch, ImGuiInputTextFlags_EnterReturnsTrue) &&
        p.watch[0]) {
        Panel_Post(game, p, {DebugAction::Watch, p.watch});
        p.watch[0] = '\0';
    }
}

// The instance's own variables, each editable as an expression assigned to it.
void OwnVariables(Game& game, const OverlayPanels& p, CInstance& inst) {
    for (const RVariable& v : inst.i_vars.v_vars) {
        const std::string* name = game.script.varnames.Name(v.ind);
        // Variables whose index has no name are left out.
        if (!name) continue;
        // The variable index keeps each row's field apart, since the labels come from the names.
        ImGui::PushID(v.ind);
        char buf[256];
        std::snprintf(buf, sizeof buf, "%s", Debug_FormatValue(v.simplevalue).c_str());
        ImGui::SetNextItemWidth(120);
        if (ImGui::InputText(name->c_str(), buf, sizeof buf, ImGuiInputTextFlags_EnterReturnsTrue)) {
            Panel_Post(game, p, {DebugAction::Select, std::to_string(inst.i_id)});
            // The Select is sent first so that the assignment runs for that instance; the typed
            // text is assigned as an expression, not as a literal value.
            Panel_Post(game, p, {DebugAction::Exec, *name + " = " + buf});
        }
        ImGui::PopID();
    }
}

void Instances(Game& game, OverlayPanels& p) {
    Debugger& d = Debugger_Of(game);
    ImGui::InputText("filter", p.filter, sizeof p.filter);
    // Selecting "none" makes the code line run for the game again rather than an instance.
    if (ImGui::Button("The game")) Panel_Post(game, p, {DebugAction::Select, "none"});
    const CRoom* room = game.world.room;
    // Without a room there is no table, but the selected instance's variables are still drawn
    // below.
    if (room &&
        ImGui::BeginTable("inst", 5, ImGuiTableFlags_ScrollY | ImGuiTableFlags_RowBg, ImVec2(0, 120))) {
        for (const char* h : {"id", "object", "x", "y", "depth"}) ImGui::TableSetupColumn(h);
        ImGui::TableHeadersRow();
        for (int32_t i = 0; i < room->Number(); ++i) {
            const CInstance* inst = room->Instance(i);
            // Missing and marked instances are not listed.
            if (!inst || inst->i_marked) continue;
            const std::string object(game.world.objects.Name(inst->i_objectindex));
            const std::string id = std::to_string(inst->i_id);
            // A filter that is not empty keeps a row when it is a substring of the object name or
            // of the id: filter "12" keeps instance 120 and an object named "wall12".
            if (p.filter[0] && object.find(p.filter) == std::string::npos &&
                id.find(p.filter) == std::string::npos)
                continue;
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            // The id cell selects the row across all columns and is highlighted for the selected
            // instance.
            if (ImGui::Selectable(id.c_str(), d.selected == inst->i_id, ImGuiSelectableFlags_SpanAllColumns))
                Panel_Post(game, p, {DebugAction::Select, id});
            ImGui::TableNextColumn();
            Text(object);
            ImGui::TableNextColumn();
            Text(Debug_FormatReal(inst->i_x));
            ImGui::TableNextColumn();
            Text(Debug_FormatReal(inst->i_y));
            ImGui::TableNextColumn();
            Text(Debug_FormatReal(inst->i_depth));
        }
        ImGui::EndTable();
    }
    // The selected id may no longer exist, and then no variables are drawn.
    if (CInstance* inst = d.selected >= 0 ? Instance_FindId(game, d.selected) : nullptr)
        OwnVariables(game, p, *inst);
}

// Reads one field of every kept step through the member pointer and plots the values oldest first.
void Plot(const char* label, const Profiler& prof, float ProfileStep::*field, const char* unit) {
    const std::vector<ProfileStep>& h = prof.History();
    float values[Profiler::kHistory];
    float last = 0;
    for (size_t i = 0; i < h.size() && i < Profiler::kHistory; ++i)
        values[i] = h[(prof.HistoryStart() + i) % h.size()].*field;
    // The newest value becomes the plot's label, such as "16.67 ms".
    if (!h.empty()) last = values[h.size() - 1];
    const std::string overlay = fmt::format("{:.2f} {}", last, unit);
    // The scale starts at zero; FLT_MAX lets ImGui take the top of the scale from the data.
    ImGui::PlotLines(label, values, static_cast<int>(h.size()), 0, overlay.c_str(), 0.0f, FLT_MAX,
                     ImVec2(0, 40));
}

void Profile(Game& game) {
    Debugger& d = Debugger_Of(game);
    if (!d.profiler) {
        Text("No profile is taken.");
        return;
    }
    const Profiler& prof = *d.profiler;
    Plot("frame", prof, &ProfileStep::frame_ms, "ms");
    Plot("step", prof, &ProfileStep::step_ms, "ms");
    Plot("draw calls", prof, &ProfileStep::draw_calls, "");
    Plot("textures", prof, &ProfileStep::texture_mb, "MB");
    Plot("instances", prof, &ProfileStep::instances, "");
    const std::vector<ProfileStep>& h = prof.History();
    if (!h.empty()) {
        // The newest step sits just before HistoryStart in the ring.
        const ProfileStep& last = h[(prof.HistoryStart() + h.size() - 1) % h.size()];
        // Only kinds that took time in that step are listed.
        for (size_t k = 0; k < Profiler::kKinds; ++k)
            if (last.kind_ms[k] > 0)
                Text(fmt::format("{:<12}{:8.3f} ms", Profiler::KindName(k), last.kind_ms[k]));
    }
    ImGui::Separator();
    // The five objects with the most recent time, then the five scripts with the worst single run.
    for (const auto& [name, ms] : prof.SlowestObjects(game, 5))
        Text(fmt::format("{:<20}{:8.3f} ms/step", name, ms));
    ImGui::Separator();
    for (const auto& [name, ms] : prof.SlowestScripts(game, 5))
        Text(fmt::format("{:<20}{:8.3f} ms worst", name, ms));
}

}  // namespace

void Panel_Post(Game& game, const OverlayPanels& p, DebugCommand command) {
    // Commands are dropped only when the last input came from the script and the script has its
    // own commands; every other command reaches Debug_Post.
    if (p.scriptedInput && Debugger_Of(game).scriptCommands) return;
    Debug_Post(game, std::move(command));
}

void Panel_Debug(Game& game, OverlayPanels& p) {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(8, 8), ImGuiCond_FirstUseEver);
    // The first-use size is at most 340 by 300 and shrinks for small windows: a client of 300 by
    // 200 gives 284 by 120.
    ImGui::SetNextWindowSize(ImVec2(std::min(340.0f, display.x - 16), std::min(300.0f, display.y * 0.6f)),
                             ImGuiCond_FirstUseEver);
    // A collapsed window returns false but still needs its End.
    if (!ImGui::Begin("Debug")) {
        ImGui::End();
        return;
    }
    Controls(game, p);
    if (ImGui::BeginTabBar("pages")) {
        if (ImGui::BeginTabItem("Watches")) {
            Watches(game, p);
            ImGui::EndTabItem();
        }
        if (ImGui::BeginTabItem("Globals")) {
            Text(Lines(Debug_GlobalPage(game)));
            ImGui::EndTabItem();
        }
        if (ImGui::BeginTabItem("Instances")) {
            Instances(game, p);
            Debugger& d = Debugger_Of(game);
            // The selected instance's text page follows its table and variables.
            if (d.selected >= 0) Text(Lines(Debug_InstancePage(game, std::to_string(d.selected))));
            ImGui::EndTabItem();
        }
        if (ImGui::BeginTabItem("Profile")) {
            Profile(game);
            ImGui::EndTabItem();
        }
        ImGui::EndTabBar();
    }
    ImGui::End();
}

void Panel_Messages(Game& game, OverlayPanels& p) {
    Debugger& d = Debugger_Of(game);
    if (d.messages.empty()) return;  // the window is made by the first message
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // Same sizing rule, at most 260 by 110, placed on first use in the bottom-right corner with a
    // margin of 8 pixels.
    const ImVec2 size(std::min(260.0f, display.x - 16), std::min(110.0f, display.y * 0.3f));
    ImGui::SetNextWindowPos(ImVec2(display.x - size.x - 8, display.y - size.y - 8), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(size, ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Messages")) {
        // The view follows new lines only when it showed the last line already.
        const bool atEnd = ImGui::GetScrollY() >= ImGui::GetScrollMaxY();
        for (const std::string& m : d.messages) Text(m);
        // Scrolls to the bottom only when the count changed since the last drawn frame and the
        // view was already at the end, so a reader who scrolled up is left in place.
        if (d.messages.size() != p.messagesSeen && atEnd) ImGui::SetScrollHereY(1.0f);
        p.messagesSeen = d.messages.size();
    }
    ImGui::End();
}

}  // namespace brindle
