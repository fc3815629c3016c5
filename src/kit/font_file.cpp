// Table-directory check of sfnt fonts (TrueType 0x00010000 or "true", OpenType "OTTO").
#include "font_file.h"

#include <cstdint>
#include <cstdio>

namespace ol {

// Measures the file, reads its header, then walks the table records in file order and compares
// each table's end with the measured size; the tables' contents, tags and checksums are not looked
// at.
static const long OFFSET_TABLE_SIZE = 12; // bytes: version, table count, search fields
static const long TABLE_RECORD_SIZE = 16; // bytes: tag, checksum, offset, length

// Big-endian whatever the machine; each byte is widened before the shift, so a top byte of 128 or
// more cannot run into an int's sign bit.
static uint32_t be32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

static bool is_sfnt(uint32_t version) {
    return version == 0x00010000u || version == 0x74727565u /* true */ ||
           version == 0x4F54544Fu /* OTTO */;
}

bool font_file_complete(const char* path) {
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return true;
    bool complete = true;
    unsigned char header[OFFSET_TABLE_SIZE];
    // Stays -1 when seeking fails, which skips the checks and leaves the answer true.
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0)
        size = std::ftell(f);
    if (size >= OFFSET_TABLE_SIZE && std::fseek(f, 0, SEEK_SET) == 0 &&
        std::fread(header, 1, sizeof header, f) == sizeof header && is_sfnt(be32(header))) {
        const long tables = long(header[4]) << 8 | header[5];
        // With 10 tables the directory alone needs 12 + 10 * 16 = 172 bytes.
        if (OFFSET_TABLE_SIZE + tables * TABLE_RECORD_SIZE > size)
            complete = false;
        for (long i = 0; complete && i < tables; i++) {
            unsigned char record[TABLE_RECORD_SIZE];
            if (std::fread(record, 1, sizeof record, f) != sizeof record) {
                complete = false;
                break;
            }
            // Added in 64 bits: offset 0xFFFFFFF0 plus length 0x20 would wrap to 0x10 in 32 and
            // pass.
            const uint64_t end = uint64_t(be32(record + 8)) + be32(record + 12);
            if (end > uint64_t(size))
                complete = false;
        }
    }
    std::fclose(f);
    return complete;
}

} // namespace ol
