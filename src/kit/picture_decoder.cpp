// BMP and TGA readers. Every offset and length is checked against the bytes at hand before
// it is used: these files have little structure to check (a TGA has no mark at all), so a
// damaged one must simply fail instead of being read past its end.
#include "picture_decoder.h"

#include <cstring>

namespace ol {

static const size_t BMP_FILE_HEADER_BYTES = 14;
static const size_t TGA_HEADER_BYTES = 18;

static uint32_t read_u16(const uint8_t* p) {
    return p[0] | (p[1] << 8);
}
static uint32_t read_u32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

static bool size_is_sane(long long w, long long h) {
    return w > 0 && h > 0 && w <= MAX_PICTURE_SIDE && h <= MAX_PICTURE_SIDE &&
           w * h <= MAX_PICTURE_PIXELS;
}

// Under 32 bits, or 32 bits without a single non-zero alpha: fully opaque.
static void apply_alpha_rule(DecodedPicture& pic) {
    bool any_alpha = false;
    if (pic.bits_per_pixel >= 32) {
        for (size_t i = 3; i < pic.rgba.size(); i += 4) {
            if (pic.rgba[i] != 0) {
                any_alpha = true;
                break;
            }
        }
    }
    if (!any_alpha) {
        for (size_t i = 3; i < pic.rgba.size(); i += 4)
            pic.rgba[i] = 255;
    }
}

// --- BMP ----------------------------------------------------------------------------------

// One channel described by a bit mask, scaled to 0..255.
struct MaskChannel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;
};

static MaskChannel make_channel(uint32_t mask) {
    MaskChannel c;
    c.mask = mask;
    if (mask == 0)
        return c;
    while (!((mask >> c.shift) & 1))
        c.shift++;
    c.max = mask >> c.shift;
    return c;
}

static uint8_t channel_value(const MaskChannel& c, uint32_t pixel) {
    if (c.max == 0)
        return 0;
    return uint8_t(((pixel & c.mask) >> c.shift) * 255u / c.max);
}

// What the headers tell about a BMP's pixels.
struct BmpLayout {
    uint32_t pixel_offset = 0;
    uint32_t info_size = 0;
    long long width = 0, height = 0;
    bool top_down = false;
    int bpp = 0;
    uint32_t compression = 0, colors_used = 0;
    size_t palette_entry_bytes = 4;
    size_t after_info = 0; // where the palette (or the masks that precede it) begins
};

// The file header and the info header (OS/2 core or Windows); false when either is cut short
// or the size is out of bounds.
static bool read_bmp_layout(const uint8_t* data, size_t size, BmpLayout& bmp) {
    if (size < BMP_FILE_HEADER_BYTES + 12)
        return false;
    bmp.pixel_offset = read_u32(data + 10);
    bmp.info_size = read_u32(data + 14);
    const uint8_t* info = data + BMP_FILE_HEADER_BYTES;
    if (bmp.info_size > size - BMP_FILE_HEADER_BYTES)
        return false;

    if (bmp.info_size == 12) { // OS/2 core header
        bmp.width = read_u16(info + 4);
        bmp.height = int16_t(read_u16(info + 6));
        bmp.bpp = read_u16(info + 10);
        bmp.palette_entry_bytes = 3;
    } else if (bmp.info_size >= 40) {
        bmp.width = int32_t(read_u32(info + 4));
        bmp.height = int32_t(read_u32(info + 8));
        bmp.bpp = read_u16(info + 14);
        bmp.compression = read_u32(info + 16);
        bmp.colors_used = read_u32(info + 32);
    } else {
        return false;
    }
    bmp.top_down = bmp.height < 0;
    if (bmp.top_down)
        bmp.height = -bmp.height;
    bmp.after_info = BMP_FILE_HEADER_BYTES + bmp.info_size;
    return size_is_sane(bmp.width, bmp.height);
}

struct BmpChannels {
    MaskChannel red, green, blue, alpha;
};

// Channel masks: fixed for plain 16 and 32 bits, given in the file for bit fields (after the
// info header when it has no room for them, which moves the palette's start). False for
// run-length packing, which is not read.
static bool read_bmp_channels(const uint8_t* data, size_t size, BmpLayout& bmp, BmpChannels& ch) {
    if (bmp.bpp == 16) {
        ch.red = make_channel(0x7C00);
        ch.green = make_channel(0x03E0);
        ch.blue = make_channel(0x001F);
    } else if (bmp.bpp == 32) {
        ch.red = make_channel(0x00FF0000);
        ch.green = make_channel(0x0000FF00);
        ch.blue = make_channel(0x000000FF);
        ch.alpha = make_channel(0xFF000000);
    }
    if (bmp.compression == 3 || bmp.compression == 6) { // bit fields, with or without alpha mask
        if (bmp.bpp != 16 && bmp.bpp != 32)
            return false;
        const uint8_t* info = data + BMP_FILE_HEADER_BYTES;
        const size_t mask_count = bmp.compression == 6 ? 4 : 3;
        const uint8_t* masks;
        if (bmp.info_size >= 40 + 4 * mask_count) {
            masks = info + 40;
        } else {
            if (bmp.after_info + 4 * mask_count > size)
                return false;
            masks = data + bmp.after_info;
            bmp.after_info += 4 * mask_count;
        }
        ch.red = make_channel(read_u32(masks));
        ch.green = make_channel(read_u32(masks + 4));
        ch.blue = make_channel(read_u32(masks + 8));
        if (mask_count == 4)
            ch.alpha = make_channel(read_u32(masks + 12));
        else if (bmp.info_size >= 56)
            ch.alpha = make_channel(read_u32(info + 52));
        else
            ch.alpha = MaskChannel();
    } else if (bmp.compression != 0) {
        return false; // run-length packed BMPs are not read
    }
    return true;
}

// The palette of 1, 4 and 8 bits as RGB; false for a depth that is not read or a palette that
// does not fit the file.
static bool read_bmp_palette(const uint8_t* data, size_t size, const BmpLayout& bmp,
                             uint8_t palette[256][3]) {
    if (bmp.bpp == 1 || bmp.bpp == 4 || bmp.bpp == 8) {
        size_t count = bmp.colors_used ? bmp.colors_used : (1u << bmp.bpp);
        if (count > 256)
            return false;
        if (bmp.after_info + count * bmp.palette_entry_bytes > size)
            return false;
        for (size_t i = 0; i < count; i++) {
            const uint8_t* e = data + bmp.after_info + i * bmp.palette_entry_bytes;
            palette[i][0] = e[2];
            palette[i][1] = e[1];
            palette[i][2] = e[0];
        }
        return true;
    }
    return bmp.bpp == 16 || bmp.bpp == 24 || bmp.bpp == 32;
}

// The rows, bottom-up unless the height was negative, into top-row-first RGBA; false when they
// do not fit the file.
static bool read_bmp_rows(const uint8_t* data, size_t size, const BmpLayout& bmp,
                          const BmpChannels& ch, const uint8_t palette[256][3],
                          DecodedPicture& pic) {
    const int bpp = bmp.bpp;
    const size_t stride = ((size_t(bmp.width) * bpp + 31) / 32) * 4;
    if (bmp.pixel_offset > size || stride * size_t(bmp.height) > size - bmp.pixel_offset)
        return false;

    pic.width = int(bmp.width);
    pic.height = int(bmp.height);
    pic.bits_per_pixel = bpp;
    pic.rgba.assign(size_t(bmp.width) * size_t(bmp.height) * 4, 0);
    for (int row = 0; row < pic.height; row++) {
        const uint8_t* src = data + bmp.pixel_offset + stride * size_t(row);
        const int out_row = bmp.top_down ? row : pic.height - 1 - row;
        uint8_t* dst = pic.rgba.data() + size_t(out_row) * size_t(bmp.width) * 4;
        // One loop per depth: 24 bits (the title picture's) runs without a test per pixel.
        if (bpp == 24) {
            for (int x = 0; x < pic.width; x++, dst += 4, src += 3) {
                dst[0] = src[2];
                dst[1] = src[1];
                dst[2] = src[0];
                dst[3] = 255;
            }
        } else if (bpp <= 8) {
            for (int x = 0; x < pic.width; x++, dst += 4) {
                const int bit = x * bpp;
                const int index = (src[bit / 8] >> (8 - bpp - bit % 8)) & ((1 << bpp) - 1);
                memcpy(dst, palette[index], 3);
                dst[3] = 255;
            }
        } else {
            for (int x = 0; x < pic.width; x++, dst += 4) {
                const uint32_t px = bpp == 16 ? read_u16(src + x * 2) : read_u32(src + x * 4);
                dst[0] = channel_value(ch.red, px);
                dst[1] = channel_value(ch.green, px);
                dst[2] = channel_value(ch.blue, px);
                dst[3] = bpp == 32 ? channel_value(ch.alpha, px) : 255;
            }
        }
    }
    return true;
}

// By stage: headers, channel masks, palette, rows. Nothing is written to pic before the rows
// are known to fit.
static bool decode_bmp(const uint8_t* data, size_t size, DecodedPicture& pic) {
    BmpLayout bmp;
    BmpChannels channels;
    uint8_t palette[256][3] = {};
    return read_bmp_layout(data, size, bmp) && read_bmp_channels(data, size, bmp, channels) &&
           read_bmp_palette(data, size, bmp, palette) &&
           read_bmp_rows(data, size, bmp, channels, palette, pic);
}

// --- TGA ----------------------------------------------------------------------------------

// One stored pixel (or palette entry) of 15, 16, 24 or 32 bits, or 8-bit grey, to RGBA.
static void tga_pixel(const uint8_t* p, int bits, uint8_t* out) {
    switch (bits) {
    case 8:
        out[0] = out[1] = out[2] = p[0];
        out[3] = 255;
        break;
    case 15:
    case 16: {
        const uint32_t v = read_u16(p);
        out[0] = uint8_t(((v >> 10) & 31) * 255 / 31);
        out[1] = uint8_t(((v >> 5) & 31) * 255 / 31);
        out[2] = uint8_t((v & 31) * 255 / 31);
        out[3] = 255;
        break;
    }
    case 24:
        out[0] = p[2];
        out[1] = p[1];
        out[2] = p[0];
        out[3] = 255;
        break;
    default: // 32
        out[0] = p[2];
        out[1] = p[1];
        out[2] = p[0];
        out[3] = p[3];
        break;
    }
}

static bool decode_tga(const uint8_t* data, size_t size, DecodedPicture& pic) {
    if (size < TGA_HEADER_BYTES)
        return false;
    const int id_length = data[0];
    const int map_type = data[1];
    const int image_type = data[2];
    const uint32_t map_first = read_u16(data + 3);
    const uint32_t map_length = read_u16(data + 5);
    const int map_bits = data[7];
    const long long width = read_u16(data + 12);
    const long long height = read_u16(data + 14);
    const int bits = data[16];
    const int descriptor = data[17];

    const bool run_length = image_type >= 9;
    const int kind = run_length ? image_type - 8 : image_type; // 1 mapped, 2 true colour, 3 grey
    if (kind < 1 || kind > 3 || map_type > 1 || !size_is_sane(width, height))
        return false;
    if (kind == 1 && (map_type != 1 || bits != 8 || map_length == 0))
        return false;
    if (kind == 2 && bits != 15 && bits != 16 && bits != 24 && bits != 32)
        return false;
    if (kind == 3 && bits != 8)
        return false;
    if (map_type == 1 && map_bits != 15 && map_bits != 16 && map_bits != 24 && map_bits != 32)
        return false;

    size_t pos = TGA_HEADER_BYTES + id_length;
    const uint8_t* map = data + pos;
    const size_t map_entry_bytes = map_type ? (map_bits + 7) / 8 : 0;
    pos += map_length * map_entry_bytes;
    if (pos > size)
        return false;

    const size_t pixel_bytes = (bits + 7) / 8;
    const size_t count = size_t(width) * size_t(height);
    if (!run_length && count * pixel_bytes > size - pos)
        return false;
    // A packet covers at most 128 pixels: a file too short for that many packets cannot be
    // whole, and is refused before its pixels are allocated.
    if (run_length && (count + 127) / 128 * (1 + pixel_bytes) > size - pos)
        return false;

    pic.width = int(width);
    pic.height = int(height);
    pic.bits_per_pixel = kind == 2 ? bits : 8;
    pic.rgba.assign(count * 4, 0);
    const bool top_origin = descriptor & 0x20;
    const bool right_to_left = descriptor & 0x10;

    // Pixels arrive in file order; put each where it belongs on the picture.
    auto store = [&](size_t i, const uint8_t* p) -> bool {
        const size_t row = i / size_t(width), col = i % size_t(width);
        const size_t y = top_origin ? row : size_t(height) - 1 - row;
        const size_t x = right_to_left ? size_t(width) - 1 - col : col;
        uint8_t* dst = pic.rgba.data() + (y * size_t(width) + x) * 4;
        if (kind == 1) {
            const uint32_t index = p[0];
            if (index < map_first || index - map_first >= map_length)
                return false;
            tga_pixel(map + (index - map_first) * map_entry_bytes, map_bits, dst);
        } else {
            tga_pixel(p, bits, dst);
        }
        return true;
    };

    size_t i = 0;
    while (i < count) {
        size_t n = 1;
        bool repeat = false;
        if (run_length) {
            if (pos >= size)
                return false;
            const int packet = data[pos++];
            n = (packet & 0x7F) + 1;
            repeat = packet & 0x80;
            if (n > count - i)
                n = count - i;
        }
        const size_t needed = repeat ? pixel_bytes : n * pixel_bytes;
        if (needed > size - pos)
            return false;
        for (size_t k = 0; k < n; k++) {
            if (!store(i + k, data + pos + (repeat ? 0 : k * pixel_bytes)))
                return false;
        }
        pos += needed;
        i += n;
    }
    return true;
}

bool decode_picture(const uint8_t* data, size_t size, DecodedPicture& out) {
    out = DecodedPicture();
    const bool ok = (size >= 2 && data[0] == 'B' && data[1] == 'M') ? decode_bmp(data, size, out)
                                                                    : decode_tga(data, size, out);
    if (!ok) {
        out = DecodedPicture();
        return false;
    }
    apply_alpha_rule(out);
    return true;
}

} // namespace ol
