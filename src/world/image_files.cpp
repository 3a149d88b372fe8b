/*
 * Decodes image files into 32-bit bitmaps stored blue, green, red, alpha. Image_Decode picks PNG,
 * JPEG, GIF or BMP from the leading signature bytes. Image_LoadFile and Image_LoadGif first read
 * the whole file into memory through Image_ReadFile, which caps its size. JPEG goes through
 * libjpeg with a setjmp-based error exit, and GIF through giflib reading from a memory buffer.
 * Each decoder rejects sizes that Bitmap32_SizeOk refuses.
 */
#include "world/image_files.h"

#include <gif_lib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include "stream/bitmap.h"
#include "stream/png.h"

namespace brindle {

namespace {

// Animations may not hold more pixels than this over all their frames.
constexpr int64_t kGifMaxTotalPixels = int64_t{256} << 20;

// False for a buffer shorter than the signature, so the comparison never reads past its end.
bool StartsWith(std::span<const uint8_t> b, std::initializer_list<uint8_t> sig) {
    if (b.size() < sig.size()) return false;
    return std::equal(sig.begin(), sig.end(), b.begin());
}

// --- JPEG ----------------------------------------------------------------------------------------

struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// Replaces libjpeg's default error exit, so control returns to the setjmp in DecodeJpeg instead of
// the process exiting. The cast relies on mgr being JpegError's first member.
void JpegFail(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}
void JpegQuiet(j_common_ptr) {}

// Kept free of objects with destructors: the error path jumps out of it.
bool DecodeJpegInto(std::span<const uint8_t> bytes, jpeg_decompress_struct& cinfo, TBitmap32& out) {
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) return false;
    // Requested before start_decompress so each scanline comes out as four bytes per pixel in the
    // bitmap's blue, green, red, alpha order.
    cinfo.out_color_space = JCS_EXT_BGRA;
    // Dimensions are checked from the header before any pixel memory is allocated.
    if (!Bitmap32_SizeOk(cinfo.image_width, cinfo.image_height)) return false;
    jpeg_start_decompress(&cinfo);
    out.Resize(static_cast<int32_t>(cinfo.output_width), static_cast<int32_t>(cinfo.output_height));
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(out.Pixels().data() +
                                                 static_cast<size_t>(cinfo.output_scanline) * out.Width());
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    return true;
}

std::optional<TBitmap32> DecodeJpeg(std::span<const uint8_t> bytes) {
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegFail;
    err.mgr.output_message = JpegQuiet;
    // The bitmap is reached through a plain pointer, so no object with a destructor lives in this
    // frame across the setjmp. ok is volatile so its value stays determinate when setjmp returns a
    // second time.
    TBitmap32* out = new TBitmap32();
    volatile bool ok = false;
    if (setjmp(err.jump) == 0) {
        jpeg_create_decompress(&cinfo);
        ok = DecodeJpegInto(bytes, cinfo, *out);
    }
    // Reached on both the normal path and the jump path, so the decompressor's memory is released
    // either way.
    jpeg_destroy_decompress(&cinfo);
    std::optional<TBitmap32> result;
    if (ok) result = std::move(*out);
    delete out;
    return result;
}

// --- GIF -----------------------------------------------------------------------------------------

struct MemoryReader {
    std::span<const uint8_t> bytes;
    size_t pos = 0;
};

int GifRead(GifFileType* gif, GifByteType* buf, int n) {
    auto* r = static_cast<MemoryReader*>(gif->UserData);
    // n is clamped to zero and to the bytes left, so a read past the end returns fewer bytes than
    // asked, down to 0.
    const size_t take = std::min(static_cast<size_t>(std::max(n, 0)), r->bytes.size() - r->pos);
    std::memcpy(buf, r->bytes.data() + r->pos, take);
    r->pos += take;
    return static_cast<int>(take);
}

struct GifCloser {
    void operator()(GifFileType* g) const {
        int e = 0;
        DGifCloseFile(g, &e);
    }
};

bool ReadGifFrame(GifFileType* gif, int transparent, bool keep, GifAnimation& anim, int64_t& total) {
    if (DGifGetImageDesc(gif) == GIF_ERROR) return false;
    const GifImageDesc& d = gif->Image;
    if (!Bitmap32_SizeOk(d.Width, d.Height)) return false;
    // The running total over all frames is checked after each frame's header, before that frame's
    // index buffer is allocated.
    total += static_cast<int64_t>(d.Width) * d.Height;
    if (total > kGifMaxTotalPixels) return false;
    // A frame's local colour table takes precedence over the global one. With neither table, every
    // pixel keeps the value Resize gave it.
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    std::vector<GifByteType> idx(static_cast<size_t>(d.Width) * d.Height);
    if (d.Interlace) {
        // Interlaced rows arrive in four passes. For a 10-row frame the order is rows 0 and 8,
        // then 4, then 2 and 6, then 1, 3, 5, 7 and 9, each stored at its own row of idx.
        static constexpr int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = kStart[pass]; y < d.Height; y += kStep[pass])
                if (DGifGetLine(gif, &idx[static_cast<size_t>(y) * d.Width], d.Width) == GIF_ERROR) return false;
    } else {
        for (int y = 0; y < d.Height; ++y)
            if (DGifGetLine(gif, &idx[static_cast<size_t>(y) * d.Width], d.Width) == GIF_ERROR) return false;
    }
    GifFrame f;
    f.left = d.Left;
    f.top = d.Top;
    f.keep = keep;
    f.image.Resize(d.Width, d.Height);
    std::vector<TColor32>& px = f.image.Pixels();
    for (size_t i = 0; i < idx.size(); ++i) {
        // Transparent indices and indices outside the colour table are skipped, leaving the value
        // Resize gave the pixel.
        if (idx[i] == transparent || !map || idx[i] >= map->ColorCount) continue;
        const GifColorType c = map->Colors[idx[i]];
        px[i] = {c.Blue, c.Green, c.Red, 255};
    }
    anim.frames.push_back(std::move(f));
    return true;
}

std::optional<GifAnimation> DecodeGif(std::span<const uint8_t> bytes) {
    MemoryReader reader{bytes, 0};
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&reader, GifRead, &error));
    if (!gif) return std::nullopt;
    GifAnimation anim;
    anim.width = std::max(gif->SWidth, 1);
    anim.height = std::max(gif->SHeight, 1);
    if (!Bitmap32_SizeOk(anim.width, anim.height)) return std::nullopt;
    int transparent = NO_TRANSPARENT_COLOR;
    bool keep = false;
    int64_t total = 0;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) break;  // a cut file keeps its frames
        if (type == TERMINATE_RECORD_TYPE) break;
        if (type == IMAGE_DESC_RECORD_TYPE) {
            if (!ReadGifFrame(gif.get(), transparent, keep, anim, total)) break;
            // A graphics control block applies only to the next image, so transparency and keep
            // are reset after each frame.
            transparent = NO_TRANSPARENT_COLOR;
            keep = false;
        } else if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif.get(), &code, &ext) == GIF_ERROR) break;
            if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) {
                GraphicsControlBlock gcb;
                if (DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK) {
                    transparent = gcb.TransparentColor;
                    // keep is true only for the do-not-dispose mode.
                    keep = gcb.DisposalMode == DISPOSE_DO_NOT;
                }
            }
            while (ext) {
                // The remaining sub-blocks are consumed. A failure here ends decoding with the
                // frames read so far, or with nothing when there are none.
                if (DGifGetExtensionNext(gif.get(), &ext) == GIF_ERROR) return anim.frames.empty() ? std::nullopt : std::optional(anim);
            }
        }
    }
    if (anim.frames.empty()) return std::nullopt;
    return anim;
}

}  // namespace

std::optional<TBitmap32> Image_DecodePng(std::span<const uint8_t> bytes) {
    std::optional<PngImage> png = Png_Decode(bytes, PngOrder::kBgra, [](uint32_t w, uint32_t h) {
        return Bitmap32_SizeOk(w, h);
    });
    if (!png) return std::nullopt;
    TBitmap32 out(png->w, png->h);
    // The copy is bounded by the smaller of the two buffers, so a pixel array shorter or longer
    // than the bitmap never over-reads or over-writes.
    std::memcpy(out.Pixels().data(), png->pixels.data(), std::min(png->pixels.size(), out.Pixels().size() * sizeof(TColor32)));
    return out;
}

std::optional<TBitmap32> Image_Decode(std::span<const uint8_t> bytes) {
    std::optional<TBitmap32> out;
    if (StartsWith(bytes, {0x89, 'P', 'N', 'G'})) {
        out = Image_DecodePng(bytes);
    } else if (StartsWith(bytes, {0xFF, 0xD8})) {
        out = DecodeJpeg(bytes);
    } else if (StartsWith(bytes, {'G', 'I', 'F'})) {
        std::optional<GifAnimation> anim = DecodeGif(bytes);
        if (anim) {
            TBitmap32 canvas(anim->width, anim->height);
            // Only the first frame is drawn, at its offset within a canvas the size of the logical
            // screen. DecodeGif never returns an animation without frames, so frames[0] exists.
            canvas.Draw(anim->frames[0].left, anim->frames[0].top, anim->frames[0].image);
            out = std::move(canvas);
        }
    } else if (StartsWith(bytes, {'B', 'M'})) {
        if (std::optional<Bitmap> bmp = Bitmap_DecodeBmp(bytes)) {
            TBitmap32 b(bmp->width, bmp->height);
            for (size_t i = 0; i < b.Pixels().size(); ++i) {
                const uint8_t* p = &bmp->rgba[i * 4];
                // The decoder's RGBA bytes are reordered into the bitmap's blue, green, red, alpha
                // order.
                b.Pixels()[i] = {p[2], p[1], p[0], p[3]};
            }
            // A BMP with zero width or height yields no image.
            if (bmp->width > 0 && bmp->height > 0) out = std::move(b);
        }
    }
    if (out) out->OpaqueTest();
    return out;
}

std::optional<std::vector<uint8_t>> Image_ReadFile(const std::string& fname) {
    std::error_code ec;
    const std::filesystem::path path(fname);
    // Directories and missing paths are rejected, and the size is checked against
    // kImageFileMaxBytes before anything is read.
    if (!std::filesystem::is_regular_file(path, ec) || ec) return std::nullopt;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size > kImageFileMaxBytes) return std::nullopt;
    std::ifstream in(fname, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    // A file that shrank meanwhile keeps what was read.
    bytes.resize(static_cast<size_t>(in.gcount()));
    // Only a read error fails here; reaching end of file early sets eof and fail, not bad.
    if (in.bad()) return std::nullopt;
    return bytes;
}

std::optional<TBitmap32> Image_LoadFile(const std::string& fname) {
    std::optional<std::vector<uint8_t>> bytes = Image_ReadFile(fname);
    if (!bytes) return std::nullopt;
    return Image_Decode(*bytes);
}

std::optional<GifAnimation> Image_LoadGif(const std::string& fname) {
    std::optional<std::vector<uint8_t>> bytes = Image_ReadFile(fname);
    if (!bytes) return std::nullopt;
    return DecodeGif(*bytes);
}

}  // namespace brindle
