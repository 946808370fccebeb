#include "listening/HeadphoneNames.h"

#include <QList>
#include <QStringView>
#include <QTextBoundaryFinder>
#include <array>
#include <charconv>
#include <unordered_map>

namespace listening {

namespace {

struct Product {
    quint16 id;
    const char* name;
};
constexpr std::array<Product, 32> productRows{{
    {0x2002, "AirPods 1"},
    {0x200F, "AirPods 2"},
    {0x2013, "AirPods 3"},
    {0x2019, "AirPods 4"},
    {0x201B, "AirPods 4"},
    {0x201C, "AirPods 4"},
    {0x201E, "AirPods 4"},
    {0x2020, "AirPods 4"},
    {0x2030, "AirPods 5"},
    {0x2036, "AirPods 5"},
    {0x200E, "AirPods Pro"},
    {0x2014, "AirPods Pro 2 (Lightning)"},
    {0x2024, "AirPods Pro 2 (USB-C)"},
    {0x2027, "AirPods Pro 3"},
    {0x200A, "AirPods Max (Lightning)"},
    {0x201F, "AirPods Max (USB-C)"},
    {0x202D, "AirPods Max 2"},
    {0x2003, "Powerbeats 3"},
    {0x200D, "Powerbeats 4"},
    {0x200B, "Powerbeats Pro"},
    {0x201D, "Powerbeats Pro 2"},
    {0x2005, "BeatsX"},
    {0x2010, "Beats Flex"},
    {0x2006, "Beats Solo3"},
    {0x200C, "Beats Solo Pro"},
    {0x2025, "Beats Solo 4"},
    {0x2009, "Beats Studio3"},
    {0x2017, "Beats Studio Pro"},
    {0x2011, "Beats Studio Buds"},
    {0x2016, "Beats Studio Buds +"},
    {0x2012, "Beats Fit Pro"},
    {0x2026, "Beats Solo Buds"},
}};

struct Identifier {
    const char* text;
    quint16 id;
};
constexpr Identifier identifiers[] = {
    {"airpods1,1", 0x2002},    {"a1523", 0x2002},         {"a1722", 0x2002},  {"airpods1,2", 0x200F},
    {"airpods1,3", 0x200F},    {"a2031", 0x200F},         {"a2032", 0x200F},  {"a2564", 0x2013},
    {"a2565", 0x2013},         {"airpodspro1,1", 0x200E}, {"a2083", 0x200E},  {"a2084", 0x200E},
    {"a2931", 0x2014},         {"a2699", 0x2014},         {"a2698", 0x2014},  {"a3047", 0x2024},
    {"a3048", 0x2024},         {"a3049", 0x2024},         {"airpods3,4", 0x2027}, {"a3063", 0x2027},
    {"a3064", 0x2027},         {"a3065", 0x2027},         {"airpodsmax1,1", 0x200A}, {"a2096", 0x200A},
    {"a3184", 0x201F},         {"a3454", 0x202D},
};

const char* const appleMakers[] = {"apple", "apple inc", "beats", "beats electronics"};
const char* const hostWords[] = {"iphone",   "ipad",     "watch",      "ipod",   "macbook",
                                 "imac",     "mac mini", "mac studio", "mac pro"};
const char* const genericHeadphoneNames[] = {
    "headphones",   "headphone",       "headset",        "unknown",  "wired",
    "speaker",      "bluetooth",       "bluetooth headphones", "bluetootha2dpoutput", "bluetoothle",
    "bluetoothhfp", "builtinreceiver", "builtinspeaker", "usbaudio", "耳机",
    "蓝牙耳机"};

const std::unordered_map<quint16, QString>& productTable()
{
    // Built once on first use; a function-local static is initialised thread-safely.
    static const std::unordered_map<quint16, QString> table = [] {
        std::unordered_map<quint16, QString> t;
        for (const Product& p : productRows)
            t.emplace(p.id, QString::fromUtf8(p.name));
        return t;
    }();
    return table;
}

bool isNumeric(char32_t c) { return QChar::isNumber(c); }

bool isControl(char32_t c)
{
    const QChar::Category cat = QChar::category(c);
    return cat == QChar::Other_Control || cat == QChar::Other_Format;
}

// Past this many bytes of UTF-8 a text names no headphone, however few characters it shows (one can be
// megabytes of combining marks); a Bluetooth name has at most 248.
constexpr qsizetype maxNameBytes = 1024;

// The bytes of `text` in UTF-8, counted no further than just past `most`.
qsizetype utf8Length(QStringView text, qsizetype most)
{
    qsizetype n = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        n += u < 0x80 ? 1 : u < 0x800 || QChar::isSurrogate(u) ? 2 : 3;
        if (n > most)
            break;
    }
    return n;
}

qsizetype graphemeCount(const QString& s)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    qsizetype n = 0;
    while (finder.toNextBoundary() != -1)
        ++n;
    return n;
}

// A whole base-10 or base-16 number that fits in 16 bits.
std::optional<quint16> parse16(QStringView text, int base)
{
    if (text.isEmpty())
        return std::nullopt;
    const QByteArray ascii = text.toLatin1();
    if (ascii.size() != text.size())
        return std::nullopt;
    unsigned value = 0;
    const char* end = ascii.constData() + ascii.size();
    auto [ptr, ec] = std::from_chars(ascii.constData(), end, value, base);
    if (ec != std::errc() || ptr != end || value > 0xFFFF)
        return std::nullopt;
    return static_cast<quint16>(value);
}

QString trimPunctuation(const QString& s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && s.at(begin).isPunct())
        ++begin;
    while (end > begin && s.at(end - 1).isPunct())
        --end;
    return s.mid(begin, end - begin);
}

bool containsHint(const QString& s)
{
    return s.contains(QLatin1String("airpods"), Qt::CaseInsensitive) ||
           s.contains(QLatin1String("beats"), Qt::CaseInsensitive);
}

bool isTrimChar(QChar c) { return c == u'<' || c == u'>' || c == u' '; }

}  // namespace

std::optional<QString> headphoneProductName(quint16 productId)
{
    const auto& table = productTable();
    const auto it = table.find(productId);
    if (it == table.end())
        return std::nullopt;
    return it->second;
}

bool isHostDeviceName(const QString& text)
{
    const QString lower = text.toLower();
    if (lower == QLatin1String("mac") || lower.endsWith(QLatin1String(" mac")))
        return true;
    if (lower.startsWith(QLatin1String("mac"))) {
        const QList<uint> ucs = lower.toUcs4();
        if (ucs.size() >= 4 && isNumeric(char32_t(ucs[3])))
            return true;
    }
    for (const char* word : hostWords) {
        if (lower.contains(QString::fromUtf8(word)))
            return true;
    }
    return false;
}

std::optional<QString> cleanHeadphoneName(const std::optional<QString>& text)
{
    if (!text || utf8Length(QStringView(*text).trimmed(), maxNameBytes) > maxNameBytes)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty() || graphemeCount(trimmed) > 100 || isHostDeviceName(trimmed))
        return std::nullopt;
    const QString lower = trimmed.toLower();
    if (lower.startsWith(QLatin1String("0x")) || lower.startsWith(QLatin1String("device1,")))
        return std::nullopt;
    const QList<uint> ucs = trimmed.toUcs4();
    bool allNumeric = true;
    for (uint c : ucs) {
        if (!isNumeric(char32_t(c)))
            allNumeric = false;
        if (c == ':' || c == '<' || isControl(char32_t(c)))
            return std::nullopt;
    }
    if (allNumeric)
        return std::nullopt;
    if (graphemeCount(trimmed) == 5 && ucs.size() == 5 && (ucs[0] == 'a' || ucs[0] == 'A') &&
        isNumeric(char32_t(ucs[1])) && isNumeric(char32_t(ucs[2])) && isNumeric(char32_t(ucs[3])) &&
        isNumeric(char32_t(ucs[4])))
        return std::nullopt;
    for (const char* word : genericHeadphoneNames) {
        if (lower == QString::fromUtf8(word))
            return std::nullopt;
    }
    return trimmed;
}

std::optional<QString> knownHeadphoneName(const QString& model, const std::optional<QString>& manufacturer,
                                          const std::optional<QString>& name)
{
    bool appleLike = false;
    if (manufacturer) {
        const QString maker = trimPunctuation(*manufacturer).toLower();
        for (const char* m : appleMakers)
            appleLike = appleLike || maker == QLatin1String(m);
    }
    const bool hint = (name && containsHint(*name)) || containsHint(model);
    if (!appleLike && !(hint && !manufacturer))
        return std::nullopt;

    const QString lower = model.toLower();
    std::optional<quint16> id;
    if (lower.startsWith(QLatin1String("0x"))) {
        id = parse16(QStringView(lower).mid(2), 16);
    } else if (lower.startsWith(QLatin1String("device1,"))) {
        id = parse16(QStringView(lower).mid(8), 10);
    } else if (lower == QLatin1String("airpods3,1")) {
        return QStringLiteral("AirPods Pro 2");
    } else {
        for (const Identifier& i : identifiers) {
            if (lower == QLatin1String(i.text)) {
                id = i.id;
                break;
            }
        }
        if (!id)
            id = parse16(lower, 10);
    }
    if (!id)
        return std::nullopt;
    return headphoneProductName(*id);
}

std::optional<QString> headphoneNameFromDevice(const std::optional<QString>& device)
{
    if (!device)
        return std::nullopt;
    std::optional<QString> name, model, manufacturer;
    const QString sep = QStringLiteral(", ");
    for (QStringView part : QStringView(*device).split(sep)) {
        // Empty pieces don't count: leading colons belong to no key.
        while (!part.isEmpty() && part.front() == u':')
            part = part.mid(1);
        const qsizetype colon = part.indexOf(u':');
        if (colon <= 0 || colon + 1 >= part.size())
            continue;
        const QStringView key = part.left(colon);
        QStringView value = part.mid(colon + 1);
        while (!value.isEmpty() && isTrimChar(value.front()))
            value = value.mid(1);
        while (!value.isEmpty() && isTrimChar(value.back()))
            value.chop(1);
        if (key == u"name")
            name = value.toString();
        else if (key == u"model")
            model = value.toString();
        else if (key == u"manufacturer")
            manufacturer = value.toString();
    }
    if (model) {
        if (isHostDeviceName(*model))
            return std::nullopt;
        if (auto known = knownHeadphoneName(*model, manufacturer, name))
            return known;
        if (auto cleaned = cleanHeadphoneName(name))
            return cleaned;
        return cleanHeadphoneName(model);
    }
    return cleanHeadphoneName(name);
}

}  // namespace listening
