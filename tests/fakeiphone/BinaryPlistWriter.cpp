#include "BinaryPlistWriter.h"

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
        refSize_ = objects_ < 256 ? 1 : objects_ < 65536 ? 2 : 4;
        out_ = "bplist00";
        put(top);
        const std::uint64_t tableOffset = std::uint64_t(out_.size());
        const int offsetSize = tableOffset < 256 ? 1 : tableOffset < 65536 ? 2 : tableOffset < (1ull << 32) ? 4 : 8;
        for (std::uint64_t o : offsets_) be(o, offsetSize);
        out_.append(QByteArray(6, '\0'));
        out_.append(char(offsetSize));
        out_.append(char(refSize_));
        be(offsets_.size(), 8);
        be(0, 8);
        be(tableOffset, 8);
        return out_;
    }

private:
    void count(const PlistValue& v)
    {
        ++objects_;
        if (const auto* a = v.array())
            for (const auto& i : *a) count(i);
        if (const auto* d = v.dict())
            for (const auto& [k, i] : *d) {
                ++objects_;
                count(i);
            }
    }

    void be(std::uint64_t v, int n)
    {
        for (int i = n - 1; i >= 0; --i) out_.append(char((v >> (8 * i)) & 0xFF));
    }

    void marker(int high, std::uint64_t n)
    {
        if (n < 15) {
            out_.append(char((high << 4) | int(n)));
            return;
        }
        out_.append(char((high << 4) | 0xF));
        intObject(n);
    }

    void intObject(std::uint64_t n)
    {
        if (n <= 0xFF) { out_.append(char(0x10)); be(n, 1); }
        else if (n <= 0xFFFF) { out_.append(char(0x11)); be(n, 2); }
        else if (n <= 0xFFFFFFFFull) { out_.append(char(0x12)); be(n, 4); }
        else if (n <= std::uint64_t(INT64_MAX)) { out_.append(char(0x13)); be(n, 8); }
        else { out_.append(char(0x14)); be(0, 8); be(n, 8); }
    }

    void string(const QString& s)
    {
        bool ascii = true;
        for (QChar c : s)
            if (c.unicode() > 0x7F) ascii = false;
        if (ascii) {
            marker(0x5, std::uint64_t(s.size()));
            out_.append(s.toLatin1());
        } else {
            marker(0x6, std::uint64_t(s.size()));
            for (QChar c : s) be(c.unicode(), 2);
        }
    }

    // Objects are numbered in the order written; a container's children follow it.
    std::uint64_t put(const PlistValue& v)
    {
        const std::uint64_t index = offsets_.size();
        offsets_.push_back(0);
        offsets_[index] = std::uint64_t(out_.size());
        switch (v.type()) {
        case PlistValue::Type::Bool: out_.append(char(*v.toBool() ? 0x09 : 0x08)); break;
        case PlistValue::Type::Integer:
            if (v.integer()->isNegative()) {
                out_.append(char(0x13));
                be(std::uint64_t(*v.integer()->toInt64()), 8);
            } else {
                intObject(*v.integer()->toUInt64());
            }
            break;
        case PlistValue::Type::Real:
            out_.append(char(0x23));
            be(std::bit_cast<std::uint64_t>(*v.toReal()), 8);
            break;
        case PlistValue::Type::Date:
            out_.append(char(0x33));
            be(std::bit_cast<std::uint64_t>(v.toDate()->seconds), 8);
            break;
        case PlistValue::Type::Data:
            marker(0x4, std::uint64_t(v.data()->size()));
            out_.append(*v.data());
            break;
        case PlistValue::Type::String: string(*v.string()); break;
        case PlistValue::Type::Array: {
            const auto& a = *v.array();
            marker(0xA, a.size());
            const qsizetype refsAt = out_.size();
            out_.append(QByteArray(qsizetype(a.size()) * refSize_, '\0'));
            for (std::size_t i = 0; i < a.size(); ++i) patch(refsAt + qsizetype(i) * refSize_, put(a[i]));
            break;
        }
        case PlistValue::Type::Dict: {
            const auto& d = *v.dict();
            const auto n = std::size_t(d.size());
            marker(0xD, n);
            const qsizetype refsAt = out_.size();
            out_.append(QByteArray(qsizetype(2 * n) * refSize_, '\0'));
            std::size_t i = 0;
            for (const auto& [key, item] : d) {
                const std::uint64_t k = offsets_.size();
                offsets_.push_back(std::uint64_t(out_.size()));
                string(key);
                patch(refsAt + qsizetype(i) * refSize_, k);
                patch(refsAt + qsizetype(n + i) * refSize_, put(item));
                ++i;
            }
            break;
        }
        }
        return index;
    }

    void patch(qsizetype at, std::uint64_t ref)
    {
        for (int i = 0; i < refSize_; ++i) out_[at + i] = char((ref >> (8 * (refSize_ - 1 - i))) & 0xFF);
    }

    QByteArray out_;
    std::vector<std::uint64_t> offsets_;
    std::size_t objects_ = 0;
    int refSize_ = 1;
};

}  // namespace

QByteArray writeBinaryPlist(const PlistValue& value)
{
    return Writer().run(value);
}

}  // namespace fakeiphone
