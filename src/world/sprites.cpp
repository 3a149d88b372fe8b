/*
 * Builds, loads, saves and tests sprites, and manages the game's sprite list. Most methods that
 * change images, origin or masks end in Changed, directly or through Finish, ComputeMask or
 * ComputeBoundingBox; it takes a new generation number, resets the texture slots to -1 and
 * refreshes the SpriteShape the world reads. Image and sprite files are loaded into a fresh sprite
 * that is moved in only on success, while sprite records are read in place after Clear; both file
 * and record loading check the subimage count against the bytes left and require equal subimage
 * sizes. Collision tests pick the mask for a wrapped subimage index and fill in the sprite's
 * origin before asking the mask. SpriteList wraps a NamedList, making an empty sprite for an empty
 * slot on demand and naming new entries after their index.
 */
#include "world/sprites.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>

#include "game/gamedata.h"
#include "stream/stream.h"
#include "world/image_files.h"
#include "world/records/record_list_load.h"

namespace brindle {

namespace {

// Each call returns a value no earlier call returned, from one process-wide atomic counter
// starting at 1.
uint64_t NextGeneration() {
    static std::atomic<uint64_t> counter{0};
    return ++counter;
}

// The most subimages a strip may be cut into beyond its width.
constexpr int32_t kMaxEmptyStrip = 1024;

// The last four characters are compared lowercased, so "a.GIF" and "a.Gif" both count; names
// shorter than four characters never do.
bool EndsWithGif(const std::string& fname) {
    if (fname.size() < 4) return false;
    std::string ext = fname.substr(fname.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".gif";
}

TRect Union(const TRect& a, const TRect& b) {
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
            std::max(a.Bottom, b.Bottom)};
}

}  // namespace

void CSprite::Clear() {
    i_bitmap.clear();
    i_mask.clear();
    i_tex.clear();
    i_xorig = i_yorig = 0;
    i_bbox = {};
    i_sepmasks = false;
    Changed();
}

void CSprite::Changed() {
    i_generation = NextGeneration();
    // One slot per subimage, all -1, so no texture id of the old images survives a change.
    i_tex.assign(i_bitmap.size(), -1);
    shape_.imagenumber = Count();
    shape_.bbox = {i_bbox.Left, i_bbox.Top, i_bbox.Right, i_bbox.Bottom};
    shape_.xorig = i_xorig;
    shape_.yorig = i_yorig;
}

bool CSprite::LoadFromStream(CStream& str) {
    // The old contents are gone whatever the outcome, including a false return or a StreamError.
    Clear();
    const int32_t version = str.ReadInteger();
    if (version != kSpriteVersion && version != kSpriteVersionReserved) return false;
    i_xorig = str.ReadInteger();
    i_yorig = str.ReadInteger();
    const int32_t n = str.ReadInteger();
    // Every bitmap record takes at least 12 bytes: refuse a count the bytes cannot hold.
    if (n < 0 || static_cast<uint64_t>(n) * 12 > str.Remaining()) return false;
    for (int32_t i = 0; i < n; ++i) {
        TBitmap32 bm;
        if (!bm.LoadFromStream(str)) return false;
        // Every subimage must match the first one's size; for example 32×32 followed by 32×16
        // fails.
        if (i > 0 && (bm.Width() != i_bitmap[0].Width() || bm.Height() != i_bitmap[0].Height())) return false;
        i_bitmap.push_back(std::move(bm));
    }
    // Version 810's extra integer is read and discarded.
    if (version == kSpriteVersionReserved) str.ReadInteger();
    i_sepmasks = str.ReadBoolean();
    // No images means no masks; otherwise one mask per subimage with separate masks, else one
    // shared mask. Example: n = 4 gives 4 masks with sepmasks set and 1 without.
    const int32_t masks = n == 0 ? 0 : (i_sepmasks ? n : 1);
    for (int32_t i = 0; i < masks; ++i) {
        TMask m;
        if (!m.LoadFromStream(str)) return false;
        i_mask.push_back(std::move(m));
    }
    // The box is recomputed from the masks just read rather than stored; this also runs Changed.
    ComputeBoundingBox();
    return true;
}

// Writes the layout LoadFromStream reads, padding with empty TMask records when fewer masks are
// held than the flag calls for, so the mask count always matches what the reader expects.
void CSprite::SaveToStream(CStream& str, int32_t version, int32_t reserved) const {
    str.WriteInteger(version);
    str.WriteInteger(i_xorig);
    str.WriteInteger(i_yorig);
    str.WriteInteger(Count());
    for (const TBitmap32& bm : i_bitmap) bm.SaveToStream(str);
    if (version == kSpriteVersionReserved) str.WriteInteger(reserved);
    str.WriteBoolean(i_sepmasks);
    // With no images nothing follows the flag, matching the reader's mask count of 0.
    if (i_bitmap.empty()) return;
    const size_t masks = i_sepmasks ? i_bitmap.size() : 1;
    for (size_t i = 0; i < masks; ++i) {
        if (i < i_mask.size())
            i_mask[i].SaveToStream(str);
        else
            TMask().SaveToStream(str);
    }
}

// Background removal runs first, then edge smoothing, then colour bleeding, which only runs with
// removeback.
void CSprite::Prepare(TBitmap32& bm, bool removeback, bool smooth) const {
    if (removeback) bm.RemoveBackground();
    if (smooth) bm.SmoothEdges();
    if (removeback) bm.BleedColours();
}

// Masks are rebuilt with default settings; keepSepmasks keeps the current separate-masks choice,
// otherwise one shared mask is built.
void CSprite::Finish(bool keepSepmasks) {
    MaskSettings s;
    s.sepmasks = keepSepmasks ? i_sepmasks : false;
    ComputeMask(s);
}

bool CSprite::LoadStrip(const std::string& fname, int32_t imgnumb, bool removeback, bool smooth) {
    std::optional<TBitmap32> img = Image_LoadFile(fname);
    if (!img) return false;
    // A count below 1 is taken as 1. The limit is the larger of the width and kMaxEmptyStrip: a
    // 64-pixel image accepts up to 1024 subimages, a 2000-pixel one up to 2000.
    const int32_t n = std::max(imgnumb, 1);
    // More subimages than pixel columns are all empty; refuse a count that would only fill
    // memory with them.
    if (n > std::max(img->Width(), kMaxEmptyStrip)) return false;
    // Rounded down: a 100-pixel strip cut into 3 gives three 33-pixel subimages and drops the last
    // column. With more subimages than columns, w is 0 and each subimage becomes an empty bitmap.
    const int32_t w = img->Width() / n;
    // Only the bitmaps are replaced here; LoadFromFile calls this on a fresh sprite and sets
    // origin and masks itself.
    i_bitmap.clear();
    for (int32_t k = 0; k < n; ++k) {
        TBitmap32 sub(std::max(w, 1), img->Height());
        if (w == 0) sub = TBitmap32();
        else sub.DrawPart(0, 0, *img, k * w, 0, w, img->Height());
        Prepare(sub, removeback, smooth);
        i_bitmap.push_back(std::move(sub));
    }
    return true;
}

bool CSprite::LoadGif(const std::string& fname, bool removeback, bool smooth) {
    std::optional<GifAnimation> anim = Image_LoadGif(fname);
    if (!anim) return false;
    // The canvas starts filled with this colour at alpha 0 and is refilled with it after each
    // frame that is not kept.
    const TColor32 fill{0x00, 0x80, 0x40, 0};
    TBitmap32 canvas(anim->width, anim->height);
    canvas.Fill(fill);
    i_bitmap.clear();
    for (const GifFrame& f : anim->frames) {
        // The frame is drawn with its own transparency: transparent pixels leave the canvas.
        for (int32_t y = 0; y < f.image.Height(); ++y)
            for (int32_t x = 0; x < f.image.Width(); ++x) {
                const TColor32 c = f.image.GetPixel(x, y);
                // Frame pixels land at the frame's offset on the canvas.
                if (c.a != 0) canvas.SetPixel(f.left + x, f.top + y, c);
            }
        // Each subimage is a snapshot of the canvas after this frame, so kept frames build up into
        // the later subimages.
        TBitmap32 sub = canvas;
        sub.OpaqueTest();
        Prepare(sub, removeback, smooth);
        i_bitmap.push_back(std::move(sub));
        if (!f.keep) canvas.Fill(fill);
    }
    return true;
}

bool CSprite::LoadFromFile(const std::string& fname, int32_t imgnumb, bool removeback, bool smooth, int32_t xo,
                           int32_t yo) {
    {
        // Only checks that the file opens before any decoding; the stream closes at the end of the
        // block.
        std::ifstream probe(fname, std::ios::binary);
        if (!probe) return false;
    }
    // Loading into a fresh sprite leaves this one unchanged when the load fails.
    CSprite fresh;
    const bool ok = EndsWithGif(fname) ? fresh.LoadGif(fname, removeback, smooth)
                                       : fresh.LoadStrip(fname, imgnumb, removeback, smooth);
    if (!ok) return false;
    // Only the bitmaps are taken: the origin comes from xo and yo, and Finish(false) builds one
    // shared mask with default settings.
    i_bitmap = std::move(fresh.i_bitmap);
    i_xorig = xo;
    i_yorig = yo;
    Finish(false);
    return true;
}

// A sprite file is a magic integer followed by a nested stream holding version 800, the origin,
// the subimages and the mask settings; the masks are rebuilt from those settings.
bool CSprite::LoadFromSpriteFile(const std::string& fname) {
    std::optional<std::vector<uint8_t>> bytes = Image_ReadFile(fname);
    if (!bytes) return false;
    try {
        CStream file(std::move(*bytes));
        if (file.ReadInteger() != kSpriteFileMagic) return false;
        CStream s = file.ReadStreamC();
        if (s.ReadInteger() != kSpriteVersion) return false;
        CSprite fresh;
        fresh.i_xorig = s.ReadInteger();
        fresh.i_yorig = s.ReadInteger();
        const int32_t n = s.ReadInteger();
        if (n < 0 || static_cast<uint64_t>(n) * 12 > s.Remaining()) return false;
        for (int32_t i = 0; i < n; ++i) {
            TBitmap32 bm;
            if (!bm.LoadFromStream(s)) return false;
            if (i > 0 && (bm.Width() != fresh.i_bitmap[0].Width() || bm.Height() != fresh.i_bitmap[0].Height()))
                return false;
            fresh.i_bitmap.push_back(std::move(bm));
        }
        MaskSettings ms;
        ms.kind = s.ReadInteger();
        ms.tolerance = s.ReadInteger();
        ms.sepmasks = s.ReadBoolean();
        ms.bbmode = s.ReadInteger();
        // The box fields are read in the order left, right, bottom, top.
        ms.bbox.Left = s.ReadInteger();
        ms.bbox.Right = s.ReadInteger();
        ms.bbox.Bottom = s.ReadInteger();
        ms.bbox.Top = s.ReadInteger();
        fresh.ComputeMask(ms);
        *this = std::move(fresh);
        // Gives the sprite a new generation and fresh texture slots after the move.
        Changed();
        return true;
    } catch (const StreamError&) {
        // Any read past the end of either stream fails here, and this sprite is unchanged because
        // nothing was assigned yet.
        return false;
    }
}

// removeback acts as a mode. 1 runs the opaque test, background removal and bleeding; 0 runs only
// the opaque test; 2 skips the opaque test; -1 runs the opaque test and then sets every alpha to
// 255. Smoothing follows smooth in every mode.
void CSprite::CreateFromBitmap(const TBitmap32& bbb, int32_t removeback, bool smooth, int32_t xo, int32_t yo) {
    TBitmap32 bm = bbb;
    if (removeback != 2) bm.OpaqueTest();
    if (removeback == 1) bm.RemoveBackground();
    if (smooth) bm.SmoothEdges();
    if (removeback == 1) bm.BleedColours();
    if (removeback == -1)
        for (TColor32& c : bm.Pixels()) c.a = 255;
    // Replaces all subimages with this single one.
    i_bitmap.assign(1, std::move(bm));
    i_xorig = xo;
    i_yorig = yo;
    Finish(false);
}

void CSprite::AddFromBitmap(const TBitmap32& bbb, bool removeback, bool smooth) {
    // The size is taken before the push, and new images are stretched to it (1×1 for an empty
    // sprite), so all subimages stay equal in size.
    const int32_t w = GetWidth(), h = GetHeight();
    TBitmap32 bm = bbb;
    Prepare(bm, removeback, smooth);
    bm.Stretch(w, h);
    i_bitmap.push_back(std::move(bm));
    Finish(true);
}

void CSprite::AddFromSprite(const CSprite& spr) {
    const int32_t w = GetWidth(), h = GetHeight();
    std::vector<TBitmap32> added = spr.i_bitmap;  // spr may be this sprite
    for (TBitmap32& bm : added) {
        bm.Stretch(w, h);
        i_bitmap.push_back(std::move(bm));
    }
    Finish(true);
}

// The alpha of each subimage i comes from the mean of r, g and b of spr's subimage i mod its
// count, over the overlap of the two sizes; a pixel (90, 120, 150) gives alpha 120. Pixels outside
// the overlap keep their alpha, and masks are not rebuilt.
void CSprite::SetAlphaFromSprite(const CSprite& spr) {
    if (spr.i_bitmap.empty()) return;
    const std::vector<TBitmap32> src = spr.i_bitmap;  // spr may be this sprite
    for (size_t i = 0; i < i_bitmap.size(); ++i) {
        TBitmap32& bm = i_bitmap[i];
        const TBitmap32& from = src[i % src.size()];
        const int32_t w = std::min(bm.Width(), from.Width()), h = std::min(bm.Height(), from.Height());
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                TColor32 c = bm.GetPixel(x, y);
                const TColor32 f = from.GetPixel(x, y);
                c.a = static_cast<uint8_t>((f.r + f.g + f.b) / 3);
                bm.SetPixel(x, y, c);
            }
    }
    Changed();
}

// Separate masks are built one per subimage; a shared mask starts from the first image, with every
// other image merged into it. i_sepmasks follows the settings even when there are no images and no
// masks.
void CSprite::ComputeMask(const MaskSettings& s) {
    i_mask.clear();
    i_sepmasks = s.sepmasks;
    if (!i_bitmap.empty()) {
        if (s.sepmasks) {
            for (const TBitmap32& bm : i_bitmap) i_mask.emplace_back(&bm, s.bbmode, s.bbox, s.kind, s.tolerance);
        } else {
            i_mask.emplace_back(&i_bitmap[0], s.bbmode, s.bbox, s.kind, s.tolerance);
            for (size_t i = 1; i < i_bitmap.size(); ++i)
                i_mask[0].Merge(&i_bitmap[i], s.bbmode, s.bbox, s.kind, s.tolerance);
        }
    }
    ComputeBoundingBox();
}

void CSprite::ComputeBoundingBox() {
    // Without images or masks the box is empty. With separate masks the box starts inverted (left
    // and top at the far edge, right and bottom at 0), so the unions shrink it to the masks'
    // boxes.
    if (i_bitmap.empty() || i_mask.empty()) {
        i_bbox = {};
    } else if (i_sepmasks) {
        i_bbox = {GetWidth() - 1, GetHeight() - 1, 0, 0};
        for (const TMask& m : i_mask) i_bbox = Union(i_bbox, m.Box());
    } else {
        i_bbox = i_mask[0].Box();
    }
    // Masks are made from the images: a box past them (masks of other sizes in a hostile record)
    // would only add pixels for every precise test to scan.
    const int32_t maxX = std::max(GetWidth() - 1, 0), maxY = std::max(GetHeight() - 1, 0);
    // Example: a 32×32 sprite whose mask box reaches right edge 50 gets right 31, and an empty
    // sprite's box clamps to 0.
    i_bbox = {std::clamp(i_bbox.Left, 0, maxX), std::clamp(i_bbox.Top, 0, maxY), std::clamp(i_bbox.Right, 0, maxX),
              std::clamp(i_bbox.Bottom, 0, maxY)};
    Changed();
}

std::optional<TBitmap32> CSprite::GetBitmap(int32_t ind) const {
    if (ind < 0 || ind >= Count()) return std::nullopt;
    return i_bitmap[static_cast<size_t>(ind)];
}

TRect CSprite::GetBoundingBoxImg(int32_t ind) const {
    if (ind < 0 || ind >= Count()) return {};
    return i_bitmap[static_cast<size_t>(ind)].BoundingBox(0);
}

// Any index is wrapped into range, negatives too: with 4 subimages, 5 gives 1 and -1 gives 3.
int32_t CSprite::WrapIndex(int32_t ind) const {
    const int32_t n = Count();
    if (n == 0) return -1;
    const int32_t r = ind % n;
    return r < 0 ? r + n : r;
}

// With a shared mask every subimage uses mask 0. Returns null when there are no subimages or no
// mask at that index, for example after FreeMask.
const TMask* CSprite::MaskFor(int32_t img) const {
    const int32_t i = WrapIndex(img);
    if (i < 0) return nullptr;
    const size_t k = i_sepmasks ? static_cast<size_t>(i) : 0;
    return k < i_mask.size() ? &i_mask[k] : nullptr;
}

// False when either sprite has no mask for its subimage; the poses are copies, so filling in each
// origin does not reach the caller.
bool CSprite::CheckCollision(int32_t img1, MaskPose p, const CSprite& spr, int32_t img2, MaskPose q) const {
    const TMask* a = MaskFor(img1);
    const TMask* b = spr.MaskFor(img2);
    if (!a || !b) return false;
    p.xo = i_xorig, p.yo = i_yorig;
    q.xo = spr.i_xorig, q.yo = spr.i_yorig;
    return a->CollisionMask(p, *b, q);
}

bool CSprite::CheckCollisionPoint(int32_t img, MaskPose p, int32_t x, int32_t y) const {
    const TMask* m = MaskFor(img);
    if (!m) return false;
    p.xo = i_xorig, p.yo = i_yorig;
    return m->CollisionPoint(p, x, y);
}

bool CSprite::CheckCollisionRectangle(int32_t img, MaskPose p, TRect rr) const {
    const TMask* m = MaskFor(img);
    if (!m) return false;
    p.xo = i_xorig, p.yo = i_yorig;
    return m->CollisionRectangle(p, rr);
}

bool CSprite::CheckCollisionEllipse(int32_t img, MaskPose p, TRect rr) const {
    const TMask* m = MaskFor(img);
    if (!m) return false;
    p.xo = i_xorig, p.yo = i_yorig;
    return m->CollisionEllipse(p, rr);
}

bool CSprite::CheckCollisionLine(int32_t img, MaskPose p, int32_t xl, int32_t yl, int32_t xr, int32_t yr) const {
    const TMask* m = MaskFor(img);
    if (!m) return false;
    p.xo = i_xorig, p.yo = i_yorig;
    return m->CollisionLine(p, xl, yl, xr, yr);
}

// --- the sprite list -------------------------------------------------------------------------------

std::optional<std::string> SpriteList::LoadAll(const ResourceList& list) {
    return NamedList_LoadRecords(list_, list, "sprite");
}

// Inside the list's range an empty slot gets a new empty sprite with an empty name, so Replace and
// Assign can fill it; outside the range the result is null.
CSprite* SpriteList::Slot(int32_t ind) {
    if (ind < 0 || ind >= Count()) return nullptr;
    if (!list_.Exists(ind)) list_.Set(ind, std::make_unique<CSprite>(), "");
    return list_.Data(ind);
}

int32_t SpriteList::Add(const std::string& fname, int32_t imgnumb, bool removeback, bool smooth, int32_t xo,
                        int32_t yo) {
    auto spr = std::make_unique<CSprite>();
    // On failure nothing is added and -1 is returned.
    if (!spr->LoadFromFile(fname, imgnumb, removeback, smooth, xo, yo)) return -1;
    // Appended at the end and named "__newsprite" plus its index, so index 7 gives "__newsprite7".
    const int32_t ind = Count();
    list_.Set(ind, std::move(spr), "__newsprite" + std::to_string(ind));
    return ind;
}

bool SpriteList::Replace(int32_t ind, const std::string& fname, int32_t imgnumb, bool removeback, bool smooth,
                         int32_t xo, int32_t yo) {
    CSprite* s = Slot(ind);
    // A failed load leaves an existing sprite as it was, since LoadFromFile fills a fresh sprite
    // first, but an empty slot keeps the empty sprite Slot made.
    return s && s->LoadFromFile(fname, imgnumb, removeback, smooth, xo, yo);
}

int32_t SpriteList::AddSprite(const std::string& fname) {
    auto spr = std::make_unique<CSprite>();
    if (!spr->LoadFromSpriteFile(fname)) return -1;
    const int32_t ind = Count();
    list_.Set(ind, std::move(spr), "__newsprite" + std::to_string(ind));
    return ind;
}

bool SpriteList::ReplaceSprite(int32_t ind, const std::string& fname) {
    CSprite* s = Slot(ind);
    return s && s->LoadFromSpriteFile(fname);
}

bool SpriteList::Delete(int32_t ind) {
    // False when no sprite is at that index.
    if (!list_.Exists(ind)) return false;
    list_.Delete(ind);
    return true;
}

int32_t SpriteList::Duplicate(int32_t ind) {
    const CSprite* src = list_.Data(ind);
    if (!src) return -1;
    auto copy = std::make_unique<CSprite>(*src);
    // The copy gets a new generation and -1 texture slots, since the source's texture ids belong
    // to the source.
    copy->Changed();
    const int32_t n = Count();
    list_.Set(n, std::move(copy), "__newsprite" + std::to_string(n));
    return n;
}

bool SpriteList::Assign(int32_t dest, int32_t src) {
    const CSprite* from = list_.Data(src);
    if (!from || dest < 0 || dest >= Count()) return false;
    // Assigning a sprite to itself changes nothing but still succeeds.
    if (dest == src) return true;
    CSprite* to = Slot(dest);
    *to = *from;
    // The texture ids copied from the source are reset and a new generation is taken.
    to->Changed();
    return true;
}

// Appends an empty sprite named after its index.
int32_t SpriteList::AddEmpty() {
    const int32_t n = Count();
    list_.Set(n, std::make_unique<CSprite>(), "__newsprite" + std::to_string(n));
    return n;
}

}  // namespace brindle
