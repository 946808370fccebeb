#pragma once

#include "platform/plist/PlistValue.h"

#include <QByteArray>
#include <cstdint>
#include <vector>

namespace fakeiphone {

// Writes "bplist00" for tests and the fake device. Equal leaves (integers, strings, keys, ...) are
// written once and shared, as the platform's writers and plistlib do; containers never are. The output
// is checked against Python's plistlib by the cross-check test.
QByteArray writeBinaryPlist(const platform::PlistValue& value);

// A binary file made object by object, for shapes the writer never makes: objects refer to each other
// by number (refs of `refSize` bytes, offsets of 8), so any number of references can point at one.
class BinaryObjects {
public:
    explicit BinaryObjects(int refSize) : refSize_(refSize) {}

    int add(QByteArray object)
    {
        objects_.push_back(std::move(object));
        return int(objects_.size()) - 1;
    }
    // A marker with its count: in the low nibble, or after it as an integer object.
    static QByteArray marker(int type, std::uint64_t count)
    {
        QByteArray m;
        if (count < 15) {
            m.append(char(type << 4 | int(count)));
            return m;
        }
        m.append(char(type << 4 | 0xF));
        m.append(char(0x13));
        append(m, count, 8);
        return m;
    }
    QByteArray ref(int object) const
    {
        QByteArray r;
        append(r, std::uint64_t(object), refSize_);
        return r;
    }
    QByteArray file(int top) const
    {
        QByteArray out = "bplist00";
        std::vector<std::uint64_t> offsets;
        for (const QByteArray& o : objects_) {
            offsets.push_back(std::uint64_t(out.size()));
            out += o;
        }
        const std::uint64_t table = std::uint64_t(out.size());
        for (std::uint64_t o : offsets) append(out, o, 8);
        out.append(QByteArray(6, '\0'));
        out.append(char(8));
        out.append(char(refSize_));
        append(out, objects_.size(), 8);
        append(out, std::uint64_t(top), 8);
        append(out, table, 8);
        return out;
    }

private:
    static void append(QByteArray& out, std::uint64_t v, int size)
    {
        for (int i = size - 1; i >= 0; --i) out.append(char((v >> (8 * i)) & 0xFF));
    }

    int refSize_;
    std::vector<QByteArray> objects_;
};

}  // namespace fakeiphone
