/*
 * Finds the end record in the file's last bytes and follows it, or its ZIP64 locator and record,
 * to the central directory. It then walks every central header and uses rate() to pick one XML
 * entry, checks that entry's local header, and streams its stored or deflated bytes through
 * Output. Output counts the bytes, checksums them and feeds them to the XML reader. Cancellation
 * is checked once per header and once per block, and every structural fault throws a
 * ListeningImportError value.
 */
#include "listening/ListeningZIP.h"

#include "listening/Cancellation.h"
#include "listening/HealthExport.h"

#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <algorithm>
#include <vector>
#include <zlib.h>

namespace listening::ListeningZIP {

namespace {

constexpr auto invalid = ListeningImportError::invalid;
constexpr auto unsupported = ListeningImportError::unsupportedArchive;
constexpr uint32_t sentinel32 = 0xFFFFFFFFu;
// The walk over central headers may reach no further than this many bytes past the directory's
// start.
constexpr uint64_t directoryWalkLimit = 0x0FFFFFFF;
constexpr size_t endRecordSize = 22;
constexpr size_t maxTail = 65557;  // the end record plus the longest comment

// Little-endian reads: the bytes 50 4B give 0x4B50.
uint16_t le16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t le32(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint64_t le64(const unsigned char* p) { return uint64_t(le32(p)) | uint64_t(le32(p + 4)) << 32; }
// The pointer stays valid only while `s` lives and is unchanged.
const unsigned char* U(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// Exactly `count` bytes from the file's offset; a file that ends first is broken.
std::string readExactly(ExportFile& file, size_t count)
{
    // A zero count reads nothing and returns an empty string.
    std::string out(count, '\0');
    if (count > 0 && file.read(out.data(), count) != count)
        throw invalid;
    return out;
}

bool validUtf8(std::string_view s)
{
    // The decoder is stateless, so the whole view is judged at once; the decoded text is discarded
    // and only the error flag counts.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(QByteArrayView(s.data(), qsizetype(s.size())));
    return !decoder.hasError();
}

// a + b ≤ limit, without wrapping around.
bool fitsBefore(uint64_t a, uint64_t b, uint64_t limit) { return a <= limit && b <= limit - a; }

// inflateEnd runs only when `open` was set, which happens only after inflateInit2 succeeded.
struct InflateStream {
    z_stream z{};
    bool open = false;
    ~InflateStream()
    {
        if (open)
            inflateEnd(&z);
    }
};

// Holds references to the entry and the reader, so both must outlive it.
class Output {
public:
    Output(const Entry& entry, ListeningXML& reader) : entry_(entry), reader_(reader) {}
    void take(const char* data, size_t n)
    {
        // Checked before adding, in a form that cannot wrap, so the count never passes the
        // declared size: with size 100, count 90 and n 20, 90 > 80 throws.
        if (n > entry_.size || count_ > entry_.size - n)
            throw invalid;
        count_ += n;
        crc_ = crc32(crc_, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(n));
        reader_.feed(data, n);
    }
    void check() const
    {
        // Called once all data is in: both the CRC-32 and the byte total must equal the central
        // directory's values.
        if (crc_ != entry_.checksum || count_ != entry_.size)
            throw invalid;
    }

private:
    const Entry& entry_;
    ListeningXML& reader_;
    uint64_t count_ = 0;
    uLong crc_ = crc32(0, nullptr, 0);
};

void inflateEntry(ExportFile& file, const Entry& entry, Output& out, const std::stop_token& stop, size_t block)
{
    InflateStream s;
    // Window bits of -15 select raw deflate with no zlib header, as ZIP entries store it.
    if (inflateInit2(&s.z, -15) != Z_OK)
        throw unsupported;
    s.open = true;
    std::vector<char> input(block), output(block);
    // Exactly compressedSize bytes are read, one block at a time.
    uint64_t remaining = entry.compressedSize;
    bool ended = false;
    while (remaining > 0) {
        throwIfCancelled(stop);
        const size_t n = static_cast<size_t>(std::min<uint64_t>(remaining, block));
        if (file.read(input.data(), n) != n)
            throw invalid;
        remaining -= n;
        if (ended)
            throw invalid;  // bytes after the end of the deflate stream
        s.z.next_in = reinterpret_cast<Bytef*>(input.data());
        s.z.avail_in = static_cast<uInt>(n);
        // Drains one input block, refilling the output buffer until inflate can make no more
        // progress.
        for (;;) {
            s.z.next_out = reinterpret_cast<Bytef*>(output.data());
            s.z.avail_out = static_cast<uInt>(block);
            const int result = ::inflate(&s.z, Z_NO_FLUSH);
            const size_t produced = block - s.z.avail_out;
            if (produced > 0)
                out.take(output.data(), produced);
            if (result == Z_OK) {
                // Input left over or a full output buffer means more output may follow, so inflate
                // runs again.
                if (s.z.avail_in > 0 || s.z.avail_out == 0)
                    continue;
                break;
            }
            if (result == Z_BUF_ERROR) {
                // With all input used, a buffer error only means more input is needed; with input
                // still left, no progress was possible and the stream is broken.
                if (s.z.avail_in == 0)
                    break;
                throw invalid;
            }
            if (result == Z_STREAM_END) {
                // The deflate stream must end exactly at the end of this block's bytes.
                if (s.z.avail_in != 0)
                    throw invalid;
                ended = true;
                break;
            }
            throw invalid;
        }
    }
    // All compressed bytes were used without reaching the stream's end: the data is cut short.
    if (!ended)
        throw invalid;
}

}  // namespace

int rate(std::string_view name)
{
    // Most entries are not XML at all; no lower-casing turns other letters into "xml".
    if (name.size() < 4 || name[name.size() - 4] != '.' || (name[name.size() - 3] | 0x20) != 'x' ||
        (name[name.size() - 2] | 0x20) != 'm' || (name[name.size() - 1] | 0x20) != 'l')
        return 0;
    // Names that are not valid UTF-8 are rejected before they are converted and compared.
    if (!validUtf8(name))
        return 0;
    // Backslash paths and absolute paths are rejected.
    if (name.find('\\') != std::string_view::npos || (!name.empty() && name.front() == '/'))
        return 0;
    const QString lower = QString::fromUtf8(name.data(), qsizetype(name.size())).toLower();
    const QStringList pieces = lower.split(u'/');
    // At most one folder: "a/export.xml" has two pieces, while "a/b/export.xml" has three and
    // rates 0.
    if (pieces.size() < 1 || pieces.size() > 2)
        return 0;
    for (const QString& p : pieces) {
        // Compared after lower-casing, so any case of "__MACOSX" is rejected.
        if (p == QLatin1String("..") || p == QLatin1String(".") || p == QLatin1String("__macosx"))
            return 0;
    }
    const QString& last = pieces.last();
    // Hidden names such as "._export.xml" and names containing "cda" or "fhir", such as
    // "export_cda.xml", rate 0.
    if (!last.endsWith(QLatin1String(".xml")) || last.startsWith(u'.') || last.contains(QLatin1String("cda")) ||
        last.contains(QLatin1String("fhir")))
        return 0;
    // Matched after lower-casing, so "Data/Export.xml" rates 2, and "workout.xml" falls through to
    // 1.
    if (last == QLatin1String("export.xml") || last == QString::fromUtf8("导出.xml") ||
        last == QString::fromUtf8("匯出.xml") || last == QString::fromUtf8("輸出.xml"))
        return 2;
    return 1;
}

Sizes zip64Values(const unsigned char* header, std::string_view extra)
{
    // The central header holds the uncompressed size at +24, the compressed size at +20 and the
    // local header offset at +42.
    Sizes s{le32(header + 24), le32(header + 20), le32(header + 42)};
    const bool wantSize = s.size == sentinel32, wantCompressed = s.compressedSize == sentinel32,
               wantOffset = s.offset == sentinel32;
    if (!wantSize && !wantCompressed && !wantOffset)
        return s;
    const auto* p = reinterpret_cast<const unsigned char*>(extra.data());
    size_t at = 0;
    // Extra fields are a 2-byte id, a 2-byte length, then data; a field cut short throws.
    while (at < extra.size()) {
        if (extra.size() - at < 4)
            throw invalid;
        const uint16_t id = le16(p + at);
        const size_t length = le16(p + at + 2);
        at += 4;
        if (extra.size() - at < length)
            throw invalid;
        // Only the first 0x0001 block is read. It holds 8-byte values only for the fields that
        // were 0xFFFFFFFF, in the order size, compressed size, offset; if only the offset is the
        // sentinel, the offset comes first.
        if (id == 0x0001) {
            size_t used = 0;
            auto next = [&](uint64_t& field) {
                if (length - used < 8)
                    throw invalid;
                field = le64(p + at + used);
                used += 8;
            };
            if (wantSize)
                next(s.size);
            if (wantCompressed)
                next(s.compressedSize);
            if (wantOffset)
                next(s.offset);
            return s;
        }
        at += length;
    }
    // A sentinel field with no ZIP64 block to supply its value.
    throw invalid;
}

Directory findDirectory(ExportFile& file, uint64_t size)
{
    if (size < endRecordSize)
        throw invalid;
    // Reads at most the last 65557 bytes: a tail of 100 bytes starts its search at position 78.
    const size_t tailLength = static_cast<size_t>(std::min<uint64_t>(size, maxTail));
    const uint64_t tailStart = size - tailLength;
    file.seek(tailStart);
    const std::string tail = readExactly(file, tailLength);
    const unsigned char* t = U(tail);
    // Searches from the back toward the front. A match needs the signature and a comment length
    // that makes the record end exactly at the file's end, so signature bytes inside a comment do
    // not count.
    size_t pos = tailLength - endRecordSize + 1;
    bool found = false;
    while (pos-- > 0) {
        if (t[pos] == 0x50 && t[pos + 1] == 0x4B && t[pos + 2] == 0x05 && t[pos + 3] == 0x06 &&
            pos + endRecordSize + le16(t + pos + 20) == tailLength) {
            found = true;
            break;
        }
    }
    if (!found)
        throw invalid;
    const unsigned char* end = t + pos;
    const uint64_t endPosition = tailStart + pos;
    const uint16_t entriesHere = le16(end + 8), entries = le16(end + 10);
    // The disk numbers at +4 and +6 must be zero and this disk's entry count must equal the total:
    // one disk only.
    if (le16(end + 4) != 0 || le16(end + 6) != 0 || entriesHere != entries)
        throw unsupported;
    const uint32_t directorySize = le32(end + 12), directoryOffset = le32(end + 16);
    // With no sentinel, the classic values are used, and the directory must end at or before the
    // end record.
    if (entries != 0xFFFF && directorySize != sentinel32 && directoryOffset != sentinel32) {
        if (!fitsBefore(directoryOffset, directorySize, endPosition))
            throw invalid;
        return {directoryOffset, entries};
    }

    // Here the 20-byte ZIP64 locator must sit right before the end record.
    if (endPosition < 20)
        throw invalid;
    const uint64_t locatorPosition = endPosition - 20;
    file.seek(locatorPosition);
    const std::string locator = readExactly(file, 20);
    const unsigned char* l = U(locator);
    const uint64_t recordPosition = le64(l + 8);
    // Checks the signature, disk 0, a record before the end record and exactly one disk.
    if (le32(l) != 0x07064b50 || le32(l + 4) != 0 || recordPosition >= endPosition || le32(l + 16) != 1)
        throw unsupported;
    // The record must also end before the locator, not overlap it.
    if (!fitsBefore(recordPosition, 56, locatorPosition))
        throw invalid;
    file.seek(recordPosition);
    const std::string record = readExactly(file, 56);
    const unsigned char* r = U(record);
    // The ZIP64 record holds the entry total at +32, the directory size at +40 and its offset at
    // +48; +24, the entries on this disk, must match the total.
    const uint64_t total = le64(r + 32), zipSize = le64(r + 40), zipOffset = le64(r + 48);
    if (le32(r) != 0x06064b50 || le32(r + 16) != 0 || le32(r + 20) != 0 || le64(r + 24) != total ||
        !fitsBefore(zipOffset, zipSize, recordPosition))
        throw invalid;
    return {zipOffset, total};
}

void parse(ExportFile& file, uint64_t size, ListeningXML& reader, std::stop_token stop, const Limits& limits)
{
    const Directory directory = findDirectory(file, size);
    file.seek(directory.offset);
    // The entry count is checked before any header is read.
    if (directory.entries > limits.maxEntries)
        throw ListeningImportError::tooLarge;
    if (directory.entries == 0)
        throw unsupported;

    Entry chosen;
    int best = 0;
    // Marks that another entry has the same rating as the best one so far.
    bool tie = false;
    for (uint64_t i = 0; i < directory.entries; ++i) {
        throwIfCancelled(stop);
        // Each header is 46 fixed bytes followed by a name (length at +28), an extra field (+30)
        // and a comment (+32), which is skipped.
        const std::string header = readExactly(file, 46);
        const unsigned char* h = U(header);
        if (le32(h) != 0x02014b50)
            throw invalid;
        std::string name = readExactly(file, le16(h + 28));
        const std::string extra = readExactly(file, le16(h + 30));
        const uint64_t next = file.offset() + le16(h + 32);
        // The next header must lie inside the file and within the walk limit of the directory's
        // start.
        if (next > size || next < directory.offset || next - directory.offset > directoryWalkLimit)
            throw invalid;
        file.seek(next);

        const int rating = rate(name);
        // Entries rated 0 are never chosen, and entries rated below the best so far are ignored.
        if (rating < std::max(best, 1))
            continue;
        // "a.xml" and then "b.xml" leave a tie, which a later "export.xml" clears; two
        // "export.xml" entries in different folders stay tied and the archive is refused.
        if (rating == best) {
            tie = true;
            continue;
        }
        best = rating;
        tie = false;
        // ZIP64 values are decoded only for an entry that becomes the chosen one.
        const Sizes sizes = zip64Values(h, extra);
        chosen = Entry{std::move(name), le16(h + 8), le16(h + 10), le32(h + 16), sizes.compressedSize, sizes.size,
                       sizes.offset};
    }
    // Flag bits 0 and 6 mark encryption; only method 0 (stored) and method 8 (deflate) are read.
    if (best == 0 || tie || (chosen.flags & 0x0041) != 0 || (chosen.method != 0 && chosen.method != 8))
        throw unsupported;
    if (chosen.size > limits.maxEntrySize)
        throw ListeningImportError::tooLarge;
    if (chosen.offset >= directory.offset)
        throw invalid;

    file.seek(chosen.offset);
    const std::string local = readExactly(file, 30);
    const unsigned char* l = U(local);
    // The local header's flags at +6 and method at +8 must agree with the directory, and its name,
    // whose length is at +26, must be the same name.
    if (le32(l) != 0x04034b50 || le16(l + 6) != chosen.flags || le16(l + 8) != chosen.method)
        throw invalid;
    if (readExactly(file, le16(l + 26)) != chosen.name)
        throw invalid;
    // The local extra field, whose length is at +28, is skipped.
    const uint64_t dataStart = file.offset() + le16(l + 28);
    // The entry's compressed data must end at or before the start of the central directory.
    if (dataStart > directory.offset || directory.offset - dataStart < chosen.compressedSize)
        throw invalid;
    file.seek(dataStart);

    Output out(chosen, reader);
    if (chosen.method == 8) {
        inflateEntry(file, chosen, out, stop, limits.block);
    } else {
        // A stored entry must have equal compressed and uncompressed sizes.
        if (chosen.compressedSize != chosen.size)
            throw invalid;
        std::vector<char> buffer(limits.block);
        uint64_t remaining = chosen.size;
        while (remaining > 0) {
            throwIfCancelled(stop);
            const size_t n = static_cast<size_t>(std::min<uint64_t>(remaining, limits.block));
            if (file.read(buffer.data(), n) != n)
                throw invalid;
            remaining -= n;
            out.take(buffer.data(), n);
        }
    }
    // Runs only after every byte has been passed to the reader.
    out.check();
}

}  // namespace listening::ListeningZIP
