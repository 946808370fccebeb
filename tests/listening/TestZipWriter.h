/*
 * Builds ZIP archive bytes in memory so tests can feed a reader both valid and deliberately
 * inconsistent archives. build walks the entries once, appending each local header and payload to
 * the output while collecting the matching central directory record in a second string. It then
 * appends that directory, an optional ZIP64 end record and locator, and the classic end record.
 * Every optional field on Entry or on the writer replaces the value build would otherwise compute.
 * build is const, so the same writer can be tweaked and built again.
 */
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>
#include <zlib.h>

// Writes ZIP archives for tests, with a knob for every field the reader checks.
struct TestZipWriter {
    struct Entry {
        std::string name;
        std::string data;
        uint16_t method = 8;           // 0 stored, 8 deflate, anything else written as stored bytes
        uint16_t flags = 0x0800;       // UTF-8 names
        // The ZIP64 extra block is written only in the central record; the local header gets the
        // sentinels with an empty extra field.
        bool zip64 = false;            // sizes and offset as 0xFFFFFFFF with an extra block
        std::optional<uint32_t> crc;   // written in place of the real CRC-32
        std::optional<uint64_t> size;  // written in place of the real uncompressed size
        // Written in both headers in place of the payload length, which counts the deflated data
        // plus afterData, measured before cutData is applied.
        std::optional<uint64_t> compressedSize;
        // Replaces the name in the local header only; the central record keeps name.
        std::optional<std::string> localName;
        // Replaces the flags in the local header only; the central record keeps flags.
        std::optional<uint16_t> localFlags;
        std::string afterData;         // bytes written after the (deflated) data, counted in its size
        // Cut from the end of the payload, so afterData goes first; a value past the payload
        // length leaves no bytes at all.
        size_t cutData = 0;            // bytes of the compressed data left out (the sizes still count them)
        // Written only in the central record.
        std::string comment;
    };
    std::vector<Entry> entries;
    // Archive comment; its length goes in the end record, while trailing follows it uncounted.
    std::string comment;
    std::string trailing;              // bytes after the end record
    bool zip64End = false;             // ZIP64 record and locator, sentinels in the end record
    // Total-disks field of the ZIP64 locator, written only when zip64End is set.
    uint32_t locatorDisks = 1;
    // Replacing this makes the ZIP64 record unrecognisable while the locator still points at it.
    uint32_t zip64Signature = 0x06064b50;
    // Number-of-this-disk field of the end record; the directory's disk field stays 0.
    uint16_t diskNumber = 0;
    // Also fills both counts of the ZIP64 record.
    std::optional<uint64_t> entryCount;  // written in place of the real count
    // zlib level used for method 8 entries.
    int level = 6;

    // The returned reference is for setting overrides right away; the next add may reallocate the
    // vector and invalidate it.
    Entry& add(std::string name, std::string data, uint16_t method = 8)
    {
        entries.push_back({});
        entries.back().name = std::move(name);
        entries.back().data = std::move(data);
        entries.back().method = method;
        return entries.back();
    }

    // Little-endian writers that silently drop high bits: a count of 70000 passed to put16 comes
    // out as 4464.
    static void put16(std::string& s, uint64_t v) { s += char(v & 0xFF); s += char(v >> 8 & 0xFF); }
    static void put32(std::string& s, uint64_t v) { put16(s, v & 0xFFFF); put16(s, v >> 16 & 0xFFFF); }
    static void put64(std::string& s, uint64_t v) { put32(s, v & 0xFFFFFFFF); put32(s, v >> 32); }

    // windowBits -15 makes zlib emit a raw deflate stream without its own header or checksum,
    // which is the form ZIP method 8 stores. The buffer is sized from deflateBound plus slack so a
    // single Z_FINISH call can finish.
    static std::string deflateRaw(const std::string& in, int level)
    {
        z_stream z{};
        deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        std::string out(deflateBound(&z, uLong(in.size())) + 16, '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        z.avail_in = uInt(in.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = uInt(out.size());
        deflate(&z, Z_FINISH);
        out.resize(z.total_out);
        deflateEnd(&z);
        return out;
    }

    std::string build() const
    {
        std::string zip, central;
        for (const Entry& e : entries) {
            // Offset of this local header, used by the central record and the ZIP64 extra block.
            const uint64_t offset = zip.size();
            std::string payload = e.method == 8 ? deflateRaw(e.data, level) : e.data;
            payload += e.afterData;
            const uint64_t compressed = e.compressedSize.value_or(payload.size());
            payload.resize(payload.size() - std::min(e.cutData, payload.size()));
            // Defaults to the uncompressed data length; afterData never counts here.
            const uint64_t size = e.size.value_or(e.data.size());
            // The real CRC covers only data, not afterData.
            const uint32_t crc = e.crc.value_or(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), uInt(e.data.size()))));
            std::string extra;
            // Header ID 1 with 24 bytes: three 8-byte fields holding size, compressed size and
            // offset.
            if (e.zip64) {
                put16(extra, 1);
                put16(extra, 24);
                put64(extra, size);
                put64(extra, compressed);
                put64(extra, offset);
            }
            const std::string localName = e.localName.value_or(e.name);
            zip += "PK\x03\x04";
            // Version needed to extract: 45 with ZIP64, 20 otherwise.
            put16(zip, e.zip64 ? 45 : 20);
            put16(zip, e.localFlags.value_or(e.flags));
            put16(zip, e.method);
            put32(zip, 0x58210000);  // time and date
            put32(zip, crc);
            put32(zip, e.zip64 ? 0xFFFFFFFF : compressed);
            put32(zip, e.zip64 ? 0xFFFFFFFF : size);
            put16(zip, localName.size());
            put16(zip, 0);
            zip += localName;
            zip += payload;

            central += "PK\x01\x02";
            // Version made by: Unix in the high byte, 3.0 in the low byte.
            put16(central, 0x031E);
            put16(central, e.zip64 ? 45 : 20);
            put16(central, e.flags);
            put16(central, e.method);
            put32(central, 0x58210000);
            put32(central, crc);
            put32(central, e.zip64 ? 0xFFFFFFFF : compressed);
            put32(central, e.zip64 ? 0xFFFFFFFF : size);
            put16(central, e.name.size());
            put16(central, extra.size());
            put16(central, e.comment.size());
            // Starting disk, internal attributes and external attributes are all zero.
            put16(central, 0);
            put16(central, 0);
            put32(central, 0);
            put32(central, e.zip64 ? 0xFFFFFFFF : offset);
            central += e.name + extra + e.comment;
        }
        const uint64_t directoryOffset = zip.size();
        zip += central;
        const uint64_t count = entryCount.value_or(entries.size());
        if (zip64End) {
            // The locator below points here.
            const uint64_t recordOffset = zip.size();
            put32(zip, zip64Signature);
            // Remaining record length: the 56-byte record minus the 12 bytes of signature and this
            // field.
            put64(zip, 44);
            put16(zip, 45);
            put16(zip, 45);
            put32(zip, 0);
            put32(zip, 0);
            put64(zip, count);
            put64(zip, count);
            put64(zip, central.size());
            put64(zip, directoryOffset);
            zip += "PK\x06\x07";
            put32(zip, 0);
            put64(zip, recordOffset);
            put32(zip, locatorDisks);
        }
        zip += "PK\x05\x06";
        put16(zip, diskNumber);
        put16(zip, 0);
        // With zip64End the classic record carries only sentinels, so a reader must take count,
        // size and offset from the ZIP64 record.
        put16(zip, zip64End ? 0xFFFF : count);
        put16(zip, zip64End ? 0xFFFF : count);
        put32(zip, zip64End ? 0xFFFFFFFF : central.size());
        put32(zip, zip64End ? 0xFFFFFFFF : directoryOffset);
        put16(zip, comment.size());
        zip += comment + trailing;
        return zip;
    }
};
