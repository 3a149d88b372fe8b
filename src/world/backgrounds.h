#pragma once
// Backgrounds: single 32-bit images used for room backgrounds and tiles, and the background list
// of a game.
//
// For the renderer: `i_bitmap` is the image (TBitmap32: b, g, r, a bytes per pixel, top row
// first); `i_tex` is the renderer's texture id (-1 when none); `i_generation` changes whenever
// the image changes.
#include <cstdint>
#include <optional>
#include <string>

#include "world/bitmap32.h"
#include "world/named_list.h"

namespace brindle {

class CStream;
struct ResourceList;

constexpr int32_t kBackgroundVersion = 710;
constexpr int32_t kBackgroundFileMagic = 1234321;

class CBackground {
  public:
    void Clear();
    int32_t GetWidth() const { return i_bitmap.Width(); }
    int32_t GetHeight() const { return i_bitmap.Height(); }

    // Background record; false for another version or a bad bitmap record. Throws StreamError
    // when it runs past the end.
    bool LoadFromStream(CStream& str);
    void SaveToStream(CStream& str) const;
    bool LoadFromBackgroundFile(const std::string& fname);
    bool LoadFromFile(const std::string& fname, bool removeback, bool smooth);
    void CreateFromBitmap(const TBitmap32& bbb, bool removeback, bool smooth);
    // A w × h opaque image of the game colour col (0xBBGGRR).
    void CreateColor(int32_t w, int32_t h, uint32_t col);
    void SetAlphaFromBackground(const CBackground& back);
    std::optional<TBitmap32> GetBitmap() const;
    void Changed();

    TBitmap32 i_bitmap;
    int32_t i_tex = -1;
    uint64_t i_generation = 0;
};

class BackgroundList {
  public:
    std::optional<std::string> LoadAll(const ResourceList& list);
    void ClearAll() { list_.Clear(); }
    bool Exists(int32_t ind) const { return list_.Exists(ind); }
    CBackground* Data(int32_t ind) const { return list_.Data(ind); }
    std::string_view Name(int32_t ind) const { return list_.Name(ind); }
    int32_t Find(std::string_view name) const { return list_.Find(name); }
    int32_t Count() const { return list_.Count(); }

    int32_t Add(const std::string& fname, bool removeback, bool smooth);
    bool Replace(int32_t ind, const std::string& fname, bool removeback, bool smooth);
    int32_t AddBackground(const std::string& fname);
    bool ReplaceBackground(int32_t ind, const std::string& fname);
    bool Delete(int32_t ind);
    int32_t Duplicate(int32_t ind);
    bool Assign(int32_t dest, int32_t src);
    int32_t AddEmpty();

  private:
    CBackground* Slot(int32_t ind);
    int32_t Append(std::unique_ptr<CBackground> b);
    NamedList<CBackground> list_;
};

}  // namespace brindle
