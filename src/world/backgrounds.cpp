/*
 * Keeps one background image in a TBitmap32. The image can come from a version-checked stream
 * record, a background file, an image file or a solid colour. Every path that replaces pixels ends
 * in Changed, which takes a new generation number shared by all backgrounds and drops the texture
 * id, so the renderer knows to rebuild. BackgroundList keeps backgrounds in a NamedList. Slot
 * fills an empty in-range index with a blank background, and Append adds new entries at the end
 * under a generated name.
 */
#include "world/backgrounds.h"

#include <fmt/format.h>

#include <atomic>
#include <fstream>
#include <iterator>

#include "game/gamedata.h"
#include "stream/stream.h"
#include "world/image_files.h"
#include "world/records/record_list_load.h"

namespace brindle {

namespace {

uint64_t NextGeneration() {
    // The counter is atomic and shared by all backgrounds, so generations stay distinct across
    // instances and threads. The first one is 1, never the default 0.
    static std::atomic<uint64_t> counter{0};
    return ++counter;
}

}  // namespace

void CBackground::Changed() {
    i_generation = NextGeneration();
    i_tex = -1;
}

void CBackground::Clear() {
    i_bitmap.Clear();
    Changed();
}

bool CBackground::LoadFromStream(CStream& str) {
    // Clearing first means a failed load leaves an empty image with a fresh generation.
    Clear();
    if (str.ReadInteger() != kBackgroundVersion) return false;
    if (!i_bitmap.LoadFromStream(str)) return false;
    Changed();
    return true;
}

void CBackground::SaveToStream(CStream& str) const {
    str.WriteInteger(kBackgroundVersion);
    i_bitmap.SaveToStream(str);
}

bool CBackground::LoadFromBackgroundFile(const std::string& fname) {
    std::optional<std::vector<uint8_t>> bytes = Image_ReadFile(fname);
    if (!bytes) return false;
    try {
        CStream file(std::move(*bytes));
        if (file.ReadInteger() != kBackgroundFileMagic) return false;
        // The file is a magic number, then a nested stream. That stream holds a version, a boolean
        // and six integers (read and discarded), then a bitmap record.
        CStream s = file.ReadStreamC();
        if (s.ReadInteger() != kBackgroundVersion) return false;
        s.ReadBoolean();
        for (int i = 0; i < 6; ++i) s.ReadInteger();
        TBitmap32 bm;
        if (!bm.LoadFromStream(s)) return false;
        bm.BleedColours();
        // The stored image is replaced only after everything parsed, so a failure keeps the old
        // one.
        i_bitmap = std::move(bm);
        Changed();
        return true;
    } catch (const StreamError&) {
        return false;
    }
}

bool CBackground::LoadFromFile(const std::string& fname, bool removeback, bool smooth) {
    std::optional<TBitmap32> img = Image_LoadFile(fname);
    if (!img) return false;
    CreateFromBitmap(*img, removeback, smooth);
    return true;
}

void CBackground::CreateFromBitmap(const TBitmap32& bbb, bool removeback, bool smooth) {
    i_bitmap = bbb;
    // Removing the background comes first so smoothing sees the new transparent pixels. Bleeding
    // comes last so every transparent pixel gets a neighbour's colour.
    if (removeback) i_bitmap.RemoveBackground();
    if (smooth) i_bitmap.SmoothEdges();
    if (removeback) i_bitmap.BleedColours();
    Changed();
}

void CBackground::CreateColor(int32_t w, int32_t h, uint32_t col) {
    i_bitmap.Clear();
    if (Bitmap32_SizeOk(w, h))
        i_bitmap.Resize(w, h, TColor32{static_cast<uint8_t>(col >> 16), static_cast<uint8_t>(col >> 8),
                                       static_cast<uint8_t>(col), 255});
    Changed();
}

void CBackground::SetAlphaFromBackground(const CBackground& back) {
    // Alpha becomes the mean of the source's red, green and blue over the overlapping area only.
    // Example: (30, 60, 90) gives 60. Pixels outside the overlap keep their alpha.
    const TBitmap32 from = back.i_bitmap;  // back may be this background
    const int32_t w = std::min(i_bitmap.Width(), from.Width()), h = std::min(i_bitmap.Height(), from.Height());
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            TColor32 c = i_bitmap.GetPixel(x, y);
            const TColor32 f = from.GetPixel(x, y);
            c.a = static_cast<uint8_t>((f.r + f.g + f.b) / 3);
            i_bitmap.SetPixel(x, y, c);
        }
    Changed();
}

std::optional<TBitmap32> CBackground::GetBitmap() const {
    return i_bitmap;
}

// --- the background list ---------------------------------------------------------------------------

std::optional<std::string> BackgroundList::LoadAll(const ResourceList& list) {
    return NamedList_LoadRecords(list_, list, "background");
}

CBackground* BackgroundList::Slot(int32_t ind) {
    if (ind < 0 || ind >= Count()) return nullptr;
    // A missing entry in range is created blank with an empty name, so Replace and Assign can fill
    // it.
    if (!list_.Exists(ind)) list_.Set(ind, std::make_unique<CBackground>(), "");
    return list_.Data(ind);
}

int32_t BackgroundList::Append(std::unique_ptr<CBackground> b) {
    const int32_t n = Count();
    // The name carries the new index. Example: index 5 gets "__newbackground5".
    list_.Set(n, std::move(b), "__newbackground" + std::to_string(n));
    return n;
}

int32_t BackgroundList::Add(const std::string& fname, bool removeback, bool smooth) {
    auto b = std::make_unique<CBackground>();
    // Returns -1 when the file cannot be loaded, and the list is left unchanged.
    if (!b->LoadFromFile(fname, removeback, smooth)) return -1;
    return Append(std::move(b));
}

bool BackgroundList::Replace(int32_t ind, const std::string& fname, bool removeback, bool smooth) {
    CBackground* b = Slot(ind);
    return b && b->LoadFromFile(fname, removeback, smooth);
}

int32_t BackgroundList::AddBackground(const std::string& fname) {
    auto b = std::make_unique<CBackground>();
    if (!b->LoadFromBackgroundFile(fname)) return -1;
    return Append(std::move(b));
}

bool BackgroundList::ReplaceBackground(int32_t ind, const std::string& fname) {
    CBackground* b = Slot(ind);
    return b && b->LoadFromBackgroundFile(fname);
}

bool BackgroundList::Delete(int32_t ind) {
    if (!list_.Exists(ind)) return false;
    list_.Delete(ind);
    return true;
}

int32_t BackgroundList::Duplicate(int32_t ind) {
    const CBackground* src = list_.Data(ind);
    if (!src) return -1;
    auto copy = std::make_unique<CBackground>(*src);
    // The copy would otherwise carry the source's texture id and generation.
    copy->Changed();
    return Append(std::move(copy));
}

bool BackgroundList::Assign(int32_t dest, int32_t src) {
    const CBackground* from = list_.Data(src);
    if (!from || dest < 0 || dest >= Count()) return false;
    // Assigning a background to itself succeeds without touching it.
    if (dest == src) return true;
    CBackground* to = Slot(dest);
    *to = *from;
    to->Changed();
    return true;
}

int32_t BackgroundList::AddEmpty() {
    return Append(std::make_unique<CBackground>());
}

}  // namespace brindle
