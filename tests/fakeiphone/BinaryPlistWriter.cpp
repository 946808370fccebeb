/*
 * Serialises a PlistValue into the binary property list format in two passes over the tree. count
 * walks it first to learn the total number of objects, because that total fixes refSize_, the
 * width of every object reference. put then writes objects depth-first, starting with the top at
 * index 0, and records each object's byte offset in offsets_. Leaves are deduplicated by their
 * encoded bytes in both passes (counted_ and written_), so the count matches what put writes. run
 * ends with the offset table and the trailer.
 */
#include "BinaryPlistWriter.h"

#include <QHash>
#include <QSet>

#include <bit>
#include <cstdint>
#include <vector>

namespace fakeiphone {

using platform::PlistValue;

namespace {

class Writer {
public:
    QByteArray run(const PlistValue& top)
    {
        count(top);
        // Reference width from object count: 255 objects fit in one byte, 300 need two.
        refSize_ = objects_ < 256 ? 1 : objects_ < 65536 ? 2 : 4;
        out_ = "bplist00";
        put(top);
        const std::uint64_t tableOffset = std::uint64_t(out_.size());
        // No offset exceeds tableOffset, so its size picks the width: a table starting at byte
        // 70000 gets 4-byte offsets.
        const int offsetSize = tableOffset < 256 ? 1 : tableOffset < 65536 ? 2 : tableOffset < (1ull << 32) ? 4 : 8;
        for (std::uint64_t o : offsets_) be(out_, o, offsetSize);
        // Trailer: six zero bytes and the two widths. Then come the object count, the top object
        // index (0, since the top is written first) and the table's offset, each as 8 big-endian
        // bytes.
        out_.append(QByteArray(6, '\0'));
        out_.append(char(offsetSize));
        out_.append(char(refSize_));
        be(out_, offsets_.size(), 8);
        be(out_, 0, 8);
        be(out_, tableOffset, 8);
        return out_;
    }

private:
    // Containers are objects of their own; equal leaves (keys among them) are one object.
    void count(const PlistValue& v)
    {
        if (const auto* a = v.array()) {
            ++objects_;
            for (const auto& i : *a) count(i);
        } else if (const auto* d = v.dict()) {
            ++objects_;
            for (const auto& [k, i] : *d) {
                countLeaf(string(k));
                count(i);
            }
        } else {
            countLeaf(leaf(v));
        }
    }
    void countLeaf(const QByteArray& encoded)
    {
        if (!counted_.contains(encoded)) {
            counted_.insert(encoded);
            ++objects_;
        }
    }

    static void be(QByteArray& out, std::uint64_t v, int n)
    {
        for (int i = n - 1; i >= 0; --i) out.append(char((v >> (8 * i)) & 0xFF));
    }

    static QByteArray marker(int high, std::uint64_t n)
    {
        // Counts below 15 go in the low nibble. Larger ones set the nibble to 0xF and follow as an
        // integer object: a 20-character ASCII string starts 0x5F 0x10 0x14.
        if (n < 15) return QByteArray(1, char((high << 4) | int(n)));
        return QByteArray(1, char((high << 4) | 0xF)) + intObject(n);
    }

    static QByteArray intObject(std::uint64_t n)
    {
        QByteArray o;
        // Uses the narrowest of 1, 2, 4 or 8 bytes; values above INT64_MAX take a 16-byte form
        // whose high 8 bytes are zero.
        if (n <= 0xFF) { o.append(char(0x10)); be(o, n, 1); }
        else if (n <= 0xFFFF) { o.append(char(0x11)); be(o, n, 2); }
        else if (n <= 0xFFFFFFFFull) { o.append(char(0x12)); be(o, n, 4); }
        else if (n <= std::uint64_t(INT64_MAX)) { o.append(char(0x13)); be(o, n, 8); }
        else { o.append(char(0x14)); be(o, 0, 8); be(o, n, 8); }
        return o;
    }

    static QByteArray string(const QString& s)
    {
        bool ascii = true;
        for (QChar c : s)
            if (c.unicode() > 0x7F) ascii = false;
        // ASCII-only text takes one byte per character. Anything else is written as big-endian
        // UTF-16 units, and the count is in units, not characters.
        if (ascii) return marker(0x5, std::uint64_t(s.size())) + s.toLatin1();
        QByteArray o = marker(0x6, std::uint64_t(s.size()));
        for (QChar c : s) be(o, c.unicode(), 2);
        return o;
    }

    // A value that is not a container, as its object's bytes.
    static QByteArray leaf(const PlistValue& v)
    {
        QByteArray o;
        switch (v.type()) {
        case PlistValue::Type::Bool: o.append(char(*v.toBool() ? 0x09 : 0x08)); break;
        case PlistValue::Type::Integer:
            // Negative integers always take the 8-byte form, as two's complement.
            if (v.integer()->isNegative()) {
                o.append(char(0x13));
                be(o, std::uint64_t(*v.integer()->toInt64()), 8);
            } else {
                o = intObject(*v.integer()->toUInt64());
            }
            break;
        case PlistValue::Type::Real:
            o.append(char(0x23));
            be(o, std::bit_cast<std::uint64_t>(*v.toReal()), 8);
            break;
        case PlistValue::Type::Date:
            o.append(char(0x33));
            be(o, std::bit_cast<std::uint64_t>(v.toDate()->seconds), 8);
            break;
        case PlistValue::Type::Data: o = marker(0x4, std::uint64_t(v.data()->size())) + *v.data(); break;
        case PlistValue::Type::String: o = string(*v.string()); break;
        case PlistValue::Type::Array:
        // Containers are handled by count and put and never reach here; they would yield empty
        // bytes.
        case PlistValue::Type::Dict: break;
        }
        return o;
    }

    std::uint64_t putLeaf(const QByteArray& encoded)
    {
        // An equal leaf already written is reused by its index, matching how countLeaf counted it
        // once.
        if (const auto it = written_.constFind(encoded); it != written_.constEnd()) return *it;
        const std::uint64_t index = offsets_.size();
        offsets_.push_back(std::uint64_t(out_.size()));
        out_ += encoded;
        written_.insert(encoded, index);
        return index;
    }

    // Objects are numbered in the order written; a container's children follow it.
    std::uint64_t put(const PlistValue& v)
    {
        const auto* a = v.array();
        const auto* d = v.dict();
        if (!a && !d) return putLeaf(leaf(v));
        const std::uint64_t index = offsets_.size();
        offsets_.push_back(std::uint64_t(out_.size()));
        if (a) {
            out_ += marker(0xA, a->size());
            const qsizetype refsAt = out_.size();
            // Reference slots are reserved as zeros and patched once each child's index is known,
            // since children are written after this object.
            out_.append(QByteArray(qsizetype(a->size()) * refSize_, '\0'));
            for (std::size_t i = 0; i < a->size(); ++i) patch(refsAt + qsizetype(i) * refSize_, put((*a)[i]));
        } else {
            const auto n = std::size_t(d->size());
            out_ += marker(0xD, n);
            const qsizetype refsAt = out_.size();
            // A dictionary holds all n key references, then all n value references.
            out_.append(QByteArray(qsizetype(2 * n) * refSize_, '\0'));
            std::size_t i = 0;
            for (const auto& [key, item] : *d) {
                patch(refsAt + qsizetype(i) * refSize_, putLeaf(string(key)));
                patch(refsAt + qsizetype(n + i) * refSize_, put(item));
                ++i;
            }
        }
        return index;
    }

    void patch(qsizetype at, std::uint64_t ref)
    {
        // Writes ref big-endian in refSize_ bytes; refSize_ was sized from the full count, so
        // every index fits.
        for (int i = 0; i < refSize_; ++i) out_[at + i] = char((ref >> (8 * (refSize_ - 1 - i))) & 0xFF);
    }

    QByteArray out_;
    std::vector<std::uint64_t> offsets_;
    QSet<QByteArray> counted_;
    QHash<QByteArray, std::uint64_t> written_;
    std::size_t objects_ = 0;
    int refSize_ = 1;
};

}  // namespace

QByteArray writeBinaryPlist(const PlistValue& value)
{
    return Writer().run(value);
}

}  // namespace fakeiphone
