// PSF 1 and 2 headers and Unicode tables, checked against the file's length before any
// glyph is read, so a broken font gives a reason and never a read past its end.
#include "frontend/window/psf_font.h"

#include <zlib.h>

#include <memory>
#include <string_view>
#include <utility>

#include "console/utf8.h"

namespace quimble {

namespace {

// Far beyond any console font; keeps a broken or hostile file from filling memory.
constexpr std::size_t max_font_bytes = 4u << 20;
// Bounds both sides of a PSF2 glyph, so that sizes worked out from the header cannot overflow: at
// most 64 rows of 8 bytes, 512 bytes a glyph, and 32 MiB for 65536 glyphs.
constexpr int max_glyph_side = 64;

// Little-endian, as PSF2 stores its numbers, whatever the machine. The four bytes must exist:
// parse_psf reads up to byte 31 and asks for 32 first.
std::uint32_t u32_at(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 |
           static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::optional<PsfFont> fail(std::string& error, std::string reason) {
    error = std::move(reason);
    return std::nullopt;
}

// Version 1: 16-bit code points per glyph, FFFFh ends a glyph's list, FFFEh starts
// the sequences (several code points drawn as one glyph), which we have no use for.
void read_psf1_table(std::span<const std::uint8_t> b, std::size_t at, PsfFont& font) {
    // Both bytes of a code must lie inside the file. A table that stops early is no error: the
    // glyphs left over just get no entries.
    for (int glyph = 0; glyph < font.glyph_count && at + 1 < b.size(); ++glyph) {
        bool in_sequences = false;
        while (at + 1 < b.size()) {
            const char32_t u = static_cast<char32_t>(b[at] | b[at + 1] << 8);
            at += 2;
            if (u == 0xFFFF) break;
            // Set before the test below, so FFFEh is not entered as a character itself. It holds
            // until FFFFh, which skips the rest of this glyph's list.
            if (u == 0xFFFE) in_sequences = true;
            if (!in_sequences) font.glyph_of.try_emplace(u, glyph);
        }
    }
}

// Version 2: UTF-8 per glyph, FFh ends a glyph's list, FEh starts the sequences.
void read_psf2_table(std::span<const std::uint8_t> b, std::size_t at, PsfFont& font) {
    const std::string_view text(reinterpret_cast<const char*>(b.data()), b.size());
    for (int glyph = 0; glyph < font.glyph_count && at < b.size(); ++glyph) {
        bool in_sequences = false;
        while (at < b.size()) {
            // FFh and FEh never occur in UTF-8, so they can be told from text by one byte, but
            // this has to happen before decoding.
            if (b[at] == 0xFF) {
                ++at;
                break;
            }
            if (b[at] == 0xFE) {
                in_sequences = true;
                ++at;
                continue;
            }
            // Decoded even inside the sequences, because the loop relies on this call to move the
            // position on.
            const auto c = next_code_point(text, at);
            if (c && !in_sequences) font.glyph_of.try_emplace(*c, glyph);
        }
    }
}

}  // namespace

// Glyphs follow one another without gaps. With 16 rows of 1 byte, row 3 of glyph 65 starts at byte
// 65 * 16 + 3 = 1043. The index and row must be within the font.
std::span<const std::uint8_t> PsfFont::row(int index, int y) const {
    const auto at =
        static_cast<std::size_t>(index * height + y) * static_cast<std::size_t>(row_bytes);
    return std::span(bitmaps).subspan(at, static_cast<std::size_t>(row_bytes));
}

std::optional<int> PsfFont::find(char32_t c) const {
    if (const auto it = glyph_of.find(c); it != glyph_of.end()) return it->second;
    return std::nullopt;
}

std::optional<PsfFont> parse_psf(std::span<const std::uint8_t> b, std::string& error) {
    PsfFont font;
    std::size_t header = 0;
    bool has_table = false;
    const bool v1 = b.size() >= 4 && b[0] == 0x36 && b[1] == 0x04;
    const bool v2 = b.size() >= 32 && b[0] == 0x72 && b[1] == 0xB5 && b[2] == 0x4A && b[3] == 0x86;
    if (v1) {
        header = 4;
        font.width = 8;
        font.height = b[3];
        // Bit 0 of the mode byte chooses 512 glyphs; either of the next two bits means that a
        // table follows the bitmaps.
        font.glyph_count = (b[2] & 0x01) != 0 ? 512 : 256;
        has_table = (b[2] & 0x06) != 0;
    } else if (v2) {
        const std::uint32_t header_size = u32_at(b, 8);
        const std::uint32_t count = u32_at(b, 16);
        const std::uint32_t glyph_bytes = u32_at(b, 20);
        const std::uint32_t height = u32_at(b, 24);
        const std::uint32_t width = u32_at(b, 28);
        // The header may be longer than the 32 bytes read here; the glyphs start after the length
        // it states.
        if (header_size < 32 || header_size > b.size()) return fail(error, "bad PSF2 header size");
        // Comes before the casts to int and the product below, which need small values. A height
        // or count of 0 passes here and is refused further down.
        if (width < 1 || width > max_glyph_side || height > max_glyph_side || count > 65536)
            return fail(error, "PSF2 glyph size or count out of range");
        header = header_size;
        font.width = static_cast<int>(width);
        font.height = static_cast<int>(height);
        font.glyph_count = static_cast<int>(count);
        has_table = (u32_at(b, 12) & 0x01) != 0;
        // Rows are padded to whole bytes: 12 x 24 dots need 24 * 2 = 48 bytes.
        if (glyph_bytes != height * ((width + 7) / 8))
            return fail(error, "PSF2 glyph size does not match its width and height");
    } else {
        return fail(error, "not a PSF font");
    }
    if (font.height < 1 || font.glyph_count < 1) return fail(error, "PSF font has no glyphs");
    font.row_bytes = (font.width + 7) / 8;
    const std::size_t bitmap_bytes = static_cast<std::size_t>(font.glyph_count) *
                                     static_cast<std::size_t>(font.height * font.row_bytes);
    // The header is known to fit in the file, so the subtraction cannot wrap around.
    if (b.size() - header < bitmap_bytes) return fail(error, "PSF font is cut short");
    font.bitmaps.assign(b.begin() + static_cast<std::ptrdiff_t>(header),
                        b.begin() + static_cast<std::ptrdiff_t>(header + bitmap_bytes));
    font.has_table = has_table;
    if (has_table && v1) read_psf1_table(b, header + bitmap_bytes, font);
    if (has_table && v2) read_psf2_table(b, header + bitmap_bytes, font);
    return font;
}

std::optional<PsfFont> load_psf_file(const std::filesystem::path& path, std::string& error) {
    // gzread passes a file that is not gzipped through unchanged.
    const std::unique_ptr<gzFile_s, int (*)(gzFile)> file(gzopen(path.c_str(), "rb"), &gzclose);
    if (!file) return fail(error, path.string() + ": cannot be opened");
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[16384];
    for (;;) {
        const int n = gzread(file.get(), chunk, sizeof chunk);
        if (n < 0) return fail(error, path.string() + ": cannot be read or unpacked");
        // Nothing more to read can mean the proper end or a gzip stream that stops short; only
        // gzerror tells them apart.
        if (n == 0) {
            int code = Z_OK;
            gzerror(file.get(), &code);
            if (code != Z_OK) return fail(error, path.string() + ": cannot be unpacked");
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
        // Counts unpacked bytes after every chunk, so a small file that unpacks to a huge one is
        // stopped early.
        if (bytes.size() > max_font_bytes)
            return fail(error, path.string() + ": too large for a font");
    }
    auto font = parse_psf(bytes, error);
    if (!font) error = path.string() + ": " + error;
    return font;
}

}  // namespace quimble
