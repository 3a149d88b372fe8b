/*
 * A file or folder chooser drawn inside the game window. Load reads the current folder into a
 * list: ".." first when the folder has a relative part, then the folders, then the files that
 * match the patterns, each group sorted by name without case. Layout places the name box, the list
 * and the OK and Cancel buttons, and Paint draws them. Keys, the wheel and clicks change the
 * selection through Pick, which opens a folder when it is picked a second time. Finish joins the
 * typed name to the folder, and Answer and Outcome let a headless run close the chooser with a
 * scripted answer and record how it closed.
 */
#include "ui/file_chooser.h"

#include <fnmatch.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace brindle {

namespace fs = std::filesystem;
using platform::Event;
using platform::EventKind;
namespace vk = platform::vk;

namespace {

// A folder lists at most this many entries.
constexpr size_t kMaxEntries = 5000;
// Extra pixels added to the face's line height for each list row and for the name box.
constexpr int32_t kRowPad = 4;

// Lowers each byte on its own, so names and patterns compare without case.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

}  // namespace

// For "Images|*.png; *.bmp|All|*.*" this takes the part between the first and second "|", splits
// it at ";" and trims spaces, giving {"*.png", "*.bmp"}. A filter without "|" gives no patterns,
// and Matches then accepts every file.
std::vector<std::string> FileChooser::FirstPatterns(const std::string& filter) {
    std::vector<std::string> out;
    const size_t bar = filter.find('|');
    if (bar == std::string::npos) return out;
    const size_t end = filter.find('|', bar + 1);
    const std::string list = filter.substr(bar + 1, end == std::string::npos ? std::string::npos : end - bar - 1);
    size_t start = 0;
    // The test is <= so that the piece after the last ";" is also taken; empty pieces are dropped.
    while (start <= list.size()) {
        size_t semi = list.find(';', start);
        if (semi == std::string::npos) semi = list.size();
        std::string p = list.substr(start, semi - start);
        p.erase(0, p.find_first_not_of(' '));
        while (!p.empty() && p.back() == ' ') p.pop_back();
        if (!p.empty()) out.push_back(p);
        start = semi + 1;
    }
    return out;
}

bool FileChooser::Matches(const std::string& name, const std::vector<std::string>& patterns) {
    if (patterns.empty()) return true;
    const std::string n = Lower(name);
    for (const std::string& p : patterns) {
        // "*.*" accepts any name, including names without a dot, which fnmatch would not match.
        if (p == "*.*" || fnmatch(Lower(p).c_str(), n.c_str(), 0) == 0) return true;
    }
    return false;
}

FileChooser::FileChooser(std::string title, std::string folder, std::string proposed,
                         std::vector<std::string> patterns, bool folders)
    : title_(std::move(title)),
      folder_(std::move(folder)),
      name_(std::move(proposed)),
      patterns_(std::move(patterns)),
      folders_(folders),
      face_(UiFace::Standard()) {
    Load();
}

// Reading stops at the first error or after kMaxEntries entries, so a folder that cannot be read
// lists at most "..". An entry whose type cannot be read counts as a file, and in folder mode no
// files are listed.
void FileChooser::Load() {
    entries_.clear();
    sel_ = -1;
    top_ = 0;
    std::error_code ec;
    std::vector<Entry> dirs, files;
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end && dirs.size() + files.size() < kMaxEntries;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code e2;
        if (it->is_directory(e2)) dirs.push_back({name, true});
        else if (!folders_ && Matches(name, patterns_)) files.push_back({name, false});
    }
    auto byName = [](const Entry& a, const Entry& b) { return Lower(a.name) < Lower(b.name); };
    std::sort(dirs.begin(), dirs.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    // A root such as "/" has no relative path, so it gets no ".." row.
    if (fs::path(folder_).has_relative_path()) entries_.push_back({"..", true});
    entries_.insert(entries_.end(), dirs.begin(), dirs.end());
    entries_.insert(entries_.end(), files.begin(), files.end());
}

// For a client area of 800 × 600: w = min(max(784, 120), 420) = 420, h = min(max(564, 120), 340) =
// 340, and the window sits at (190, 140), which leaves room for the title bar above it.
void FileChooser::Layout(int32_t clientW, int32_t clientH) {
    const int32_t w = std::min(std::max(clientW - 16, 120), 420);
    const int32_t h = std::min(std::max(clientH - kUiTitleH - 16, 120), 340);
    win_ = {(clientW - w) / 2, (clientH - h + kUiTitleH) / 2, w, h};
    const int32_t lh = face_.LineHeight() + kRowPad;
    // The name box starts one row down; the first row shows the folder's path.
    edit_ = {win_.x + 12, win_.y + 12 + lh, w - 24, lh + 4};
    ok_ = {win_.x + w - 12 - 2 * 70 - 8, win_.y + h - 12 - 24, 70, 24};
    cancel_ = {win_.x + w - 12 - 70, ok_.y, 70, 24};
    const int32_t listTop = edit_.y + edit_.h + 8;
    // The list runs down to 8 pixels above the buttons and is at least one row high.
    list_ = {win_.x + 12, listTop, w - 24, std::max(lh, ok_.y - 8 - listTop)};
}

int32_t FileChooser::VisibleRows() const {
    return std::max(1, list_.h / (face_.LineHeight() + kRowPad));
}

// Rows scrolled out of view get an empty rectangle (w 0), and Paint and the click search stop at
// it.
UiRect FileChooser::RowRect(size_t i) const {
    const int32_t lh = face_.LineHeight() + kRowPad;
    const int32_t row = static_cast<int32_t>(i) - top_;
    if (row < 0 || row >= VisibleRows()) return {};
    return {list_.x + 1, list_.y + 1 + row * lh, list_.w - 2, lh};
}

void FileChooser::Paint(UiCanvas& c) const {
    UiDraw_TitleBar(c, win_, title_, 1);
    c.Fill(win_, 0xF0F0F0, 1);
    UiDraw_Frame(c, win_, 0x808080, 1);
    const UiRect inner{win_.x + 12, win_.y + 8, win_.w - 24, face_.LineHeight()};
    UiText_Draw(c, face_, inner.x, inner.y + 4, folder_, 0x404040, 1, inner);
    c.Fill(edit_, 0xFFFFFF, 1);
    UiDraw_Frame(c, edit_, 0x7A7A7A, 1);
    const UiRect text{edit_.x + 4, edit_.y, edit_.w - 8, edit_.h};
    const int32_t ty = edit_.y + (edit_.h - face_.Height()) / 2;
    UiText_Draw(c, face_, text.x, ty, name_, 0x000000, 1, text);
    // The caret is a 1-pixel bar after the name, kept inside the box when the name is wider than
    // the box.
    c.Fill({std::min(text.x + UiText_Width(face_, name_) + 2, text.x + text.w - 1), ty - 1, 1, face_.Height() + 2}, 0,
           1);
    c.Fill(list_, 0xFFFFFF, 1);
    UiDraw_Frame(c, list_, 0x7A7A7A, 1);
    for (size_t i = static_cast<size_t>(top_); i < entries_.size(); ++i) {
        const UiRect r = RowRect(i);
        if (r.w == 0) break;
        const bool selected = static_cast<int32_t>(i) == sel_;
        if (selected) c.Fill(r, 0xD77800, 1);
        const std::string shown = entries_[i].folder ? "[" + entries_[i].name + "]" : entries_[i].name;
        UiText_Draw(c, face_, r.x + 4, r.y + kRowPad / 2, shown, selected ? 0xFFFFFF : 0x000000, 1, r);
    }
    for (const auto& [r, label] : {std::pair{ok_, "OK"}, std::pair{cancel_, "Cancel"}}) {
        c.Fill(r, 0xE1E1E1, 1);
        UiDraw_Frame(c, r, 0xADADAD, 1);
        UiText_Draw(c, face_, r.x + (r.w - UiText_Width(face_, label)) / 2, r.y + (r.h - face_.Height()) / 2, label,
                    0x000000, 1, r);
    }
}

// Picking the folder that is already selected opens it. The path is made canonical when possible,
// else only normalised, and the name is cleared. Any other pick selects the entry; a file, or any
// folder in folder mode, also fills the name, and ".." clears it.
void FileChooser::Pick(int32_t i) {
    if (i < 0 || i >= static_cast<int32_t>(entries_.size())) return;
    const Entry& e = entries_[static_cast<size_t>(i)];
    if (i == sel_ && e.folder) {
        std::error_code ec;
        const fs::path next = e.name == ".." ? fs::path(folder_).parent_path() : fs::path(folder_) / e.name;
        folder_ = fs::weakly_canonical(next, ec).string();
        if (ec) folder_ = next.lexically_normal().string();
        name_.clear();
        Load();
        return;
    }
    sel_ = i;
    if (!e.folder || folders_) name_ = e.name == ".." ? std::string() : e.name;
    // Scrolls so the selection is visible: with 10 visible rows, sel_ 14 and top_ 0 this gives
    // clamp(0, 5, 14) = 5.
    top_ = std::clamp(top_, sel_ - VisibleRows() + 1, sel_);
}

// Cancel leaves the result empty. An empty name gives the current folder in folder mode and an
// empty result otherwise, and an absolute name is used as it is.
void FileChooser::Finish(bool ok) {
    done_ = true;
    result_.clear();
    if (!ok) return;
    if (name_.empty()) {
        if (folders_) result_ = folder_;
        return;
    }
    const fs::path p = fs::path(name_).is_absolute() ? fs::path(name_) : fs::path(folder_) / name_;
    result_ = p.lexically_normal().string();
}

void FileChooser::OnEvent(const Event& e) {
    const int32_t n = static_cast<int32_t>(entries_.size());
    switch (e.kind) {
        case EventKind::KeyDown:
            if (e.key == vk::kEscape) {
                Finish(false);
            } else if (e.key == vk::kEnter) {
                // Enter opens the selected folder instead of finishing when the box is empty or
                // still holds that folder's name, and only when files are being chosen.
                const bool onFolder = sel_ >= 0 && entries_[static_cast<size_t>(sel_)].folder &&
                                      (name_.empty() || name_ == entries_[static_cast<size_t>(sel_)].name) && !folders_;
                if (onFolder) Pick(sel_);
                else Finish(true);
            } else if (e.key == vk::kBackspace) {
                UiText_PopChar(name_);
            } else if (e.key == vk::kDown && n > 0) {
                Pick(std::min(sel_ + 1, n - 1));
            } else if (e.key == vk::kUp && n > 0) {
                Pick(std::max(sel_ - 1, 0));
            }
            break;
        case EventKind::Char:
            // Control characters and DEL are never typed into the name.
            if (e.ch >= 32 && e.ch != 127) UiText_Append(name_, e.ch);
            break;
        case EventKind::MouseWheel:
            // Each notch scrolls three rows, and the top is held so the last page still fills the
            // list.
            top_ = std::clamp(top_ - 3 * e.wheel, 0, std::max(0, n - VisibleRows()));
            break;
        case EventKind::MouseUp:
            if (e.button != platform::kMouseLeft) break;
            if (ok_.Contains(e.x, e.y)) {
                Finish(true);
            } else if (cancel_.Contains(e.x, e.y)) {
                Finish(false);
            } else {
                for (int32_t i = top_; i < n; ++i) {
                    const UiRect r = RowRect(static_cast<size_t>(i));
                    if (r.w == 0) break;
                    if (r.Contains(e.x, e.y)) {
                        Pick(i);
                        break;
                    }
                }
            }
            break;
        default:
            break;
    }
}

// A text answer replaces the name, so a relative text is joined to the current folder. Button 1
// counts as OK and any other number cancels.
bool FileChooser::Answer(const DialogAnswer& a) {
    switch (a.kind) {
        case DialogAnswer::Kind::Text:
            name_ = a.text;
            Finish(true);
            return true;
        case DialogAnswer::Kind::Cancel:
            Finish(false);
            return true;
        case DialogAnswer::Kind::Button:
            Finish(a.number == 1);
            return true;
        case DialogAnswer::Kind::Ok:
            Finish(true);
            return true;
        default:
            return false;
    }
}

// When the result is empty (cancelled, or an empty name outside folder mode), the answer stays as
// it was constructed.
DialogAnswer FileChooser::Outcome() const {
    DialogAnswer a;
    if (!result_.empty()) {
        a.kind = DialogAnswer::Kind::Text;
        a.text = result_;
    }
    return a;
}

}  // namespace brindle
