#pragma once
// The open, save and folder choosers drawn inside the game window: a name box over the list of
// the folder's subfolders and of its files that match the filter, OK and Cancel. A subfolder is
// opened by choosing it twice (or Enter on it); ".." goes up.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/dialog_ui.h"

namespace brindle {

class FileChooser : public UiWidget {
  public:
    // patterns: "*.txt"-style patterns of the files listed (none: every file); folders: list and
    // choose folders only.
    FileChooser(std::string title, std::string folder, std::string proposed, std::vector<std::string> patterns,
                bool folders);
    void Layout(int32_t clientW, int32_t clientH) override;
    void Paint(UiCanvas& c) const override;
    void OnEvent(const platform::Event& e) override;
    void OnClose() override { Finish(false); }
    bool Done() const override { return done_; }
    bool Answer(const DialogAnswer& a) override;
    void AnswerDefault() override { Finish(true); }
    DialogAnswer Outcome() const override;

    // The chosen name in full, or "" when cancelled.
    const std::string& Result() const { return result_; }
    const std::string& Folder() const { return folder_; }
    size_t Entries() const { return entries_.size(); }
    std::string EntryName(size_t i) const { return i < entries_.size() ? entries_[i].name : std::string(); }
    UiRect RowRect(size_t i) const;

    // The patterns of the first filter of "description|pattern;pattern|...".
    static std::vector<std::string> FirstPatterns(const std::string& filter);
    static bool Matches(const std::string& name, const std::vector<std::string>& patterns);

  private:
    struct Entry {
        std::string name;
        bool folder = false;
    };
    void Load();
    void Pick(int32_t i);  // selects an entry; a second pick of a folder opens it
    void Finish(bool ok);
    int32_t VisibleRows() const;

    std::string title_, folder_, name_;
    std::vector<std::string> patterns_;
    bool folders_;
    std::vector<Entry> entries_;
    int32_t sel_ = -1, top_ = 0;
    UiFace face_;
    UiRect win_, edit_, list_, ok_, cancel_;
    bool done_ = false;
    std::string result_;
};

}  // namespace brindle
