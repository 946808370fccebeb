/*
 * Writes a PlistValue as tab-indented XML into one string, one element per line, recursing through
 * arrays and dictionaries. A value the XML form cannot carry, such as a date out of range or a
 * string with forbidden characters, makes value return false. That failure passes straight up, and
 * writeXmlPropertyList then returns unwritable and none of the partial text.
 */
#include "platform/plist/PlistDetail.h"
#include "platform/plist/PropertyList.h"

#include <charconv>
#include <cmath>
#include <string>

namespace platform {

namespace {

class XmlWriter {
public:
    bool value(const PlistValue& v, int indent)
    {
        switch (v.type()) {
        case PlistValue::Type::Bool:
            // The type was just matched, so the optional and pointer accessors in each case are
            // never empty.
            line(indent, *v.toBool() ? "<true/>" : "<false/>");
            return true;
        case PlistValue::Type::Integer:
            line(indent, "<integer>" + v.integer()->toDecimal() + "</integer>");
            return true;
        case PlistValue::Type::Real:
            // Non-finite reals are spelled nan, inf and -inf, which parseReal reads back; other
            // values use the shortest form that reads back to the same double.
            line(indent, "<real>" + real(*v.toReal()) + "</real>");
            return true;
        case PlistValue::Type::Date: {
            const double s = v.toDate()->seconds;
            // 1e12 seconds is about 31,700 years, past what four-digit years can hold, so such
            // dates fail before being formatted.
            if (!std::isfinite(s) || std::fabs(s) > 1e12) return false;
            const std::string iso = plistdetail::formatIsoDate(s);
            if (!plistdetail::parseIsoDate(iso)) return false;  // outside years 0000-9999
            line(indent, "<date>" + iso + "</date>");
            return true;
        }
        case PlistValue::Type::Data:
            line(indent, "<data>" + v.data()->toBase64().toStdString() + "</data>");
            return true;
        case PlistValue::Type::String:
            return text(indent, "string", *v.string());
        case PlistValue::Type::Array: {
            const PlistArray& a = *v.array();
            if (a.empty()) {
                line(indent, "<array/>");
                return true;
            }
            line(indent, "<array>");
            for (const PlistValue& item : a)
                if (!value(item, indent + 1)) return false;
            line(indent, "</array>");
            return true;
        }
        case PlistValue::Type::Dict: {
            const PlistDict& d = *v.dict();
            if (d.isEmpty()) {
                line(indent, "<dict/>");
                return true;
            }
            line(indent, "<dict>");
            // Entries come out in the dictionary's stored order, each key line followed by its
            // value.
            for (const auto& [key, item] : d) {
                if (!text(indent + 1, "key", key) || !value(item, indent + 1)) return false;
            }
            line(indent, "</dict>");
            return true;
        }
        }
        return false;
    }

    std::string out;

private:
    void line(int indent, const std::string& s)
    {
        // One tab per level: a value in a dictionary that sits inside a top-level array gets two
        // tabs.
        out.append(std::size_t(indent), '\t');
        out += s;
        out += '\n';
    }

    static std::string real(double d)
    {
        if (std::isnan(d)) return "nan";
        if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
        // 32 bytes hold any shortest double, at most 24 characters, as in
        // -1.2345678901234567e-308.
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, d);
        return std::string(buf, r.ptr);
    }

    // Characters XML 1.0 cannot carry fail the write; a carriage return is written as a reference
    // because a reader would otherwise turn it into a line feed.
    bool text(int indent, const char* element, const QString& s)
    {
        std::string body;
        for (std::size_t i = 0; i < std::size_t(s.size()); ++i) {
            const char16_t c = s[qsizetype(i)].unicode();
            // A high surrogate needs a low one right after it; the pair forms a valid character
            // and is skipped together.
            if (QChar::isHighSurrogate(c)) {
                if (i + 1 >= std::size_t(s.size()) || !QChar::isLowSurrogate(s[qsizetype(i + 1)].unicode()))
                    return false;
                ++i;
                continue;
            }
            if (QChar::isLowSurrogate(c)) return false;
            // Controls other than tab, line feed and carriage return, and U+FFFE and U+FFFF,
            // cannot appear in XML 1.0.
            if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0xFFFE || c == 0xFFFF) return false;
        }
        const QByteArray utf8 = s.toUtf8();
        // Escaping works byte by byte on the UTF-8, which works because the bytes of multi-byte
        // sequences are never ASCII.
        for (char c : utf8) {
            switch (c) {
            case '&': body += "&amp;"; break;
            case '<': body += "&lt;"; break;
            case '>': body += "&gt;"; break;
            case '\r': body += "&#13;"; break;
            default: body += c;
            }
        }
        line(indent, std::string("<") + element + ">" + body + "</" + element + ">");
        return true;
    }
};

}  // namespace

Result<QByteArray, PlistError> writeXmlPropertyList(const PlistValue& value)
{
    XmlWriter w;
    // The declaration, document type and opening plist element come first; the value is written at
    // indent 0 inside it.
    w.out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
            "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
            "<plist version=\"1.0\">\n";
    if (!w.value(value, 0)) return PlistError{PlistError::Reason::unwritable};
    w.out += "</plist>\n";
    return QByteArray::fromStdString(w.out);
}

}  // namespace platform
