/*
 * Maps codes the system reports to display texts. Most functions normalise the code's case and
 * pass it to the shared `lookup` table scan. When no row matches, they fall back to the raw input
 * or to nothing. The display, Wi‑Fi, Thunderbolt and cell-type functions compare strings directly
 * or use a switch instead. No state is kept, so calls are independent.
 */
#include "readings/ModelTables.h"

#include "platform/Text.h"

#include <initializer_list>
#include <utility>

namespace {

// One display text with one or more alias keys; any alias selects the same text.
struct Row {
    std::initializer_list<const char*> keys;
    const char* text;
};

// The first row whose key equals `key` gives the text.
std::optional<QString> lookup(const QString& key, std::initializer_list<Row> rows)
{
    // Linear scan with exact, case-sensitive comparison, so callers normalise case first. When a
    // key appears twice, the earlier row wins.
    for (const Row& row : rows)
        for (const char* k : row.keys)
            if (key == QString::fromUtf8(k)) return L(row.text);
    return std::nullopt;
}

}  // namespace

std::optional<QString> regionName(const QString& modelNumber)
{
    // Without a '/' there is no region part at all.
    qsizetype slash = modelNumber.indexOf(u'/');
    if (slash < 0) return std::nullopt;
    // The region code is the text before the first '/' minus its first five characters:
    // "ABCDECH/A" gives "ABCDE" + "CH", so the code is "CH". Five or fewer characters before the
    // slash give an empty code.
    QString code = modelNumber.left(slash).mid(5);
    auto region = lookup(code, {
        {{"CH"}, "中国大陆"}, {{"ZP"}, "中国香港"}, {{"TA"}, "中国台湾"}, {{"LL"}, "美国"},
        {{"J"}, "日本"}, {{"KH"}, "韩国"}, {{"B"}, "英国"}, {{"D"}, "德国"}, {{"FN"}, "法国"},
        {{"C"}, "加拿大"}, {{"X"}, "澳大利亚"}, {{"ZA"}, "新加坡"}, {{"HN"}, "印度"}, {{"AB"}, "阿联酋"},
    });
    if (region) return region;
    // Unknown codes are shown as they are; an empty one reads as no region.
    if (code.isEmpty()) return std::nullopt;
    return code;
}

std::optional<QString> unitKind(const QString& modelNumber)
{
    if (modelNumber.isEmpty()) return std::nullopt;
    // Only the first character decides; a first character outside the four rows gives nothing.
    return lookup(modelNumber.left(1), {
        {{"F"}, "官方翻新机"}, {{"N"}, "售后换新机"}, {{"P"}, "刻字定制机"}, {{"3"}, "店内展示机"},
    });
}

QString flashVendorName(const QString& vendor)
{
    // Keys are lower case, so "SK Hynix" becomes "sk hynix" and matches. Unknown vendors come back
    // unchanged, in their original case.
    auto name = lookup(vendor.toLower(), {
        {{"hynix", "sk hynix"}, "SK 海力士（Hynix）"},
        {{"samsung"}, "三星（Samsung）"},
        {{"micron"}, "美光（Micron）"},
        {{"kioxia", "toshiba"}, "铠侠（Kioxia）"},
        {{"sandisk", "western digital"}, "闪迪（SanDisk）"},
        {{"ymtc"}, "长江存储（YMTC）"},
        {{"cxmt"}, "长鑫存储（CXMT）"},
    });
    return name.value_or(vendor);
}

std::optional<QString> cellTypeName(std::optional<long long> bitsPerCell)
{
    // Only 1 to 4 bits per cell have names; 0, negative or larger counts read as unknown.
    if (!bitsPerCell) return std::nullopt;
    switch (*bitsPerCell) {
    case 1: return QStringLiteral("SLC");
    case 2: return QStringLiteral("MLC");
    case 3: return QStringLiteral("TLC");
    case 4: return QStringLiteral("QLC");
    default: return std::nullopt;
    }
}

QString displayTypeName(const QString& code)
{
    QString s = code;
    // QString::remove drops every occurrence, not just a leading one.
    s.remove(QStringLiteral("spdisplays_"));
    if (s == QLatin1String("built-in-liquid-retina-xdr")) return QStringLiteral("Liquid Retina XDR");
    if (s == QLatin1String("built-in-liquid-retina")) return QStringLiteral("Liquid Retina");
    if (s == QLatin1String("built-in-retina-lcd")) return QStringLiteral("Retina");
    if (s == QLatin1String("built-in_retinaLCD")) return QStringLiteral("Retina");
    // Codes not matched above lose each "built-in-": "spdisplays_built-in-foo" gives "foo".
    s.remove(QStringLiteral("built-in-"));
    return s;
}

QString wifiChipName(const QString& vendorCode, const QString& deviceCode)
{
    // Lowercasing first lets both "0x" and "0X" be removed; the digits are then upper-cased:
    // "0x4a6f" gives "4A6F".
    QString d = deviceCode.toLower();
    d.remove(QStringLiteral("0x"));
    d = d.toUpper();
    // Vendor codes are compared in lower case. An unknown vendor gets both codes as given,
    // unnormalised, joined by " / ".
    const QString v = vendorCode.toLower();
    if (v == QLatin1String("0x14e4")) return L("博通 BCM") + d;
    if (v == QLatin1String("0x106b")) return L("Apple 自研（") + d + L("）");
    if (v == QLatin1String("0x8086")) return L("英特尔（") + d + L("）");
    if (v == QLatin1String("0x168c")) return L("高通 Atheros（") + d + L("）");
    if (v == QLatin1String("0x14c3")) return L("联发科（") + d + L("）");
    return vendorCode + QStringLiteral(" / ") + deviceCode;
}

QString thunderboltSpeedName(const QString& speed)
{
    QString s = speed;
    // "Up to 40 Gb/s" gives "40 Gb/s", which then gets the suffix for its prefix. Other speeds
    // pass through with only that prefix dropped.
    s.remove(QStringLiteral("Up to "));
    if (s.startsWith(QLatin1String("120"))) return s + L("（雷雳 5）");
    if (s.startsWith(QLatin1String("40"))) return s + L("（雷雳 4 / USB4）");
    return s;
}

QString batteryCellVendorName(const QString& code)
{
    // Upper-cased so "atl" matches "ATL"; unknown codes come back as given.
    auto name = lookup(code.toUpper(), {
        {{"ATL"}, "ATL（新能源科技）"},
        {{"SMP"}, "新普（Simplo）"},
        {{"SWD"}, "欣旺达（Sunwoda）"},
        {{"DSY"}, "德赛（Desay）"},
        {{"LGC"}, "LG 化学"},
        {{"SDI"}, "三星 SDI"},
        {{"SNY", "MUR"}, "村田（Murata）"},
        {{"BYD"}, "比亚迪"},
        {{"COS"}, "冠宇（Cosmx）"},
    });
    return name.value_or(code);
}
