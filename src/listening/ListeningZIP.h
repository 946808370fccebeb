#pragma once
#include "listening/ListeningXML.h"

#include <cstdint>
#include <stop_token>
#include <string>
#include <string_view>

namespace listening {

class ExportFile;

// Reads the main XML document of a Health export ZIP (one disk, stored or deflated, ZIP64 allowed) and
// streams its bytes into the XML reader: nothing goes to disk and the archive is never held whole.
namespace ListeningZIP {

struct Limits {
    size_t block = 65536;
    uint64_t maxEntries = 250000;
    uint64_t maxEntrySize = 12884901888ull;  // 12 GiB uncompressed
};

// The central-directory facts of the chosen entry, with ZIP64 values in place of 0xFFFFFFFF.
struct Entry {
    std::string name;
    uint16_t flags = 0;
    uint16_t method = 0;
    uint32_t checksum = 0;
    uint64_t compressedSize = 0;
    uint64_t size = 0;
    uint64_t offset = 0;
};

struct Directory {
    uint64_t offset = 0;
    uint64_t entries = 0;
};

// All of these throw ListeningImportError, Cancelled, FileError, or what the reader's feed() throws.
void parse(ExportFile& file, uint64_t size, ListeningXML& reader, std::stop_token stop, const Limits& limits = {});
Directory findDirectory(ExportFile& file, uint64_t size);

// 2 for the main export document ("export.xml" or its Chinese names), 1 for another XML file at the root
// or one folder deep, 0 for everything else.
int rate(std::string_view name);

struct Sizes {
    uint64_t size, compressedSize, offset;
};
// The three values of a 46-byte central header, taken from the ZIP64 extra block where they are 0xFFFFFFFF.
Sizes zip64Values(const unsigned char* header, std::string_view extra);

}  // namespace ListeningZIP
}  // namespace listening
