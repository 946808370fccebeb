/*
 * Generates 300 random property-list values from a fixed seed and writes each one to a scratch
 * directory twice: once with the product XML writer and once with the test binary writer. A
 * python3 script named by the KESTROVA_PLIST_CROSSCHECK macro is then run over that directory. The
 * test parses three files per value that the script must leave behind, and each must equal the
 * value it started from. The Generator supplies the values; its only state is the random engine,
 * so the order of calls fixes every value.
 */
#include "BinaryPlistWriter.h"
#include "platform/plist/PropertyList.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <limits>
#include <random>

using platform::PlistArray;
using platform::PlistDict;
using platform::PlistInteger;
using platform::PlistValue;

namespace {

// Values of every type and the awkward edges of each: 64-bit ends, NaN and infinities, non-BMP text,
// long data that the XML form wraps, empty containers, deep-ish nesting.
class Generator {
public:
    // Seeding the 64-bit Mersenne Twister makes the whole value sequence a function of the seed.
    explicit Generator(unsigned seed) : rng_(seed) {}

    PlistValue value(int depth)
    {
        // Above depth 4 only kinds 0 to 5 are picked, which are all scalars. Containers therefore
        // appear at depths 0 to 4, their children reach depth 5 at most, and the recursion ends.
        const int kind = pick(depth > 4 ? 6 : 8);
        switch (kind) {
        case 0: return PlistValue(pick(2) == 0);
        case 1: return integer();
        case 2: return real();
        // The remainder runs from 0 to 3,999,999,999, so the seconds span -2,000,000,000 to
        // 1,999,999,999, before and after the zero point.
        case 3: return PlistValue(Date{double(std::int64_t(rng_() % 4'000'000'000ull) - 2'000'000'000)});
        case 4: {
            // One blob in three is up to 199 bytes, long enough for the XML form to wrap its
            // lines. The rest are up to 7 bytes, and a length of 0 gives empty data.
            QByteArray d(pick(3) == 0 ? pick(200) : pick(8), '\0');
            for (char& c : d) c = char(rng_());
            return PlistValue(d);
        }
        case 5: return PlistValue(text());
        case 6: {
            PlistArray a;
            // pick(5) can return 0, which gives the empty arrays the header comment asks for.
            for (int i = pick(5); i > 0; --i) a.push_back(value(depth + 1));
            return PlistValue(std::move(a));
        }
        default: {
            PlistDict d;
            // Keys come from text(), so they can be empty or repeat; a repeated key goes through
            // set() on a key that is already present.
            for (int i = pick(5); i > 0; --i) d.set(text(), value(depth + 1));
            return PlistValue(std::move(d));
        }
        }
    }

private:
    // Returns a value in [0, n), so n must be positive.
    int pick(int n) { return int(rng_() % unsigned(n)); }

    PlistValue integer()
    {
        static const PlistValue edges[] = {
            PlistValue(0), PlistValue(-1), PlistValue(255), PlistValue(256), PlistValue(65536),
            PlistValue(std::numeric_limits<std::int64_t>::max()), PlistValue(std::numeric_limits<std::int64_t>::min()),
            PlistValue(PlistInteger::fromUnsigned(std::numeric_limits<std::uint64_t>::max())),
            PlistValue(PlistInteger::fromUnsigned((1ull << 63) + 12345)),
        };
        // Half the integers come from the edge table, which covers byte and word boundaries, both
        // signed 64-bit ends and unsigned values above the signed range.
        if (pick(2) == 0) return edges[pick(std::size(edges))];
        // Shifting a random signed 64-bit value right by 0 to 59 bits spreads the magnitudes over
        // every width, with both signs.
        return PlistValue(std::int64_t(rng_()) >> pick(60));
    }

    PlistValue real()
    {
        static const double edges[] = {0.0, -0.0, 0.1, 1e308, 5e-324, std::numeric_limits<double>::quiet_NaN(),
                                       std::numeric_limits<double>::infinity(),
                                       -std::numeric_limits<double>::infinity()};
        // Half the reals are the edge values, including both zeros, the largest finite value, the
        // smallest subnormal, NaN and both infinities.
        if (pick(2) == 0) return PlistValue(edges[pick(std::size(edges))]);
        return PlistValue(std::uniform_real_distribution<double>(-1e9, 1e9)(rng_));
    }

    QString text()
    {
        // The alphabet mixes XML markup and quote characters, tab and newline, BMP text, two
        // characters outside the BMP that need surrogate pairs in UTF-16, U+FFFD and U+007F.
        static const char32_t alphabet[] = {'a', 'Z', '0', ' ', '&', '<', '>', '"', '\'', '\t', '\n',
                                            U'中', U'文', U'é', U'😀', U'𝄞', 0xFFFD, 0x7F};
        std::u32string s;
        // Up to 11 characters, and possibly none, so empty strings are generated too.
        for (int i = pick(12); i > 0; --i) s += alphabet[pick(std::size(alphabet))];
        return QString::fromStdU32String(s);
    }

    std::mt19937_64 rng_;
};

}  // namespace

// Our writer against an independent reader, and our readers against an independent writer.
TEST(PlistCrossCheck, AgreesWithPythonPlistlib)
{
    const QString python = QStandardPaths::findExecutable("python3");
    if (python.isEmpty()) GTEST_SKIP() << "python3 is not installed";

    // The directory is cleared first so that output files left by an earlier run cannot satisfy
    // the read-back loop.
    const QString dir = testenv::scratchDir() + "/crosscheck";
    QDir(dir).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(dir));
    // The fixed seed gives the same 300 values on every run, so a failing index can be reproduced.
    Generator gen(20240229);
    std::vector<PlistValue> values;
    for (int i = 0; i < 300; ++i) {
        values.push_back(gen.value(0));
        const auto xml = platform::writeXmlPropertyList(values.back());
        ASSERT_TRUE(xml.ok());
        // The index is zero-padded to three digits, so value 7 becomes "007".
        const QString stem = dir + QString("/%1").arg(i, 3, 10, QChar('0'));
        QFile f(stem + ".xml");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(xml.value());
        // The test-only binary writer is checked the same way, since the fake device relies on it.
        QFile b(stem + ".bin");
        ASSERT_TRUE(b.open(QIODevice::WriteOnly));
        b.write(fakeiphone::writeBinaryPlist(values.back()));
    }

    QProcess p;
    // The script receives only the directory and must create every file named in the suffix list
    // below.
    p.start(python, {QStringLiteral(KESTROVA_PLIST_CROSSCHECK), dir});
    // The script gets at most 120 seconds, and a nonzero exit shows its stderr.
    ASSERT_TRUE(p.waitForFinished(120000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

    for (int i = 0; i < int(values.size()); ++i) {
        for (const char* suffix : {".xml.back.xml", ".xml.back.bin", ".bin.back.xml"}) {
            QFile f(dir + QString("/%1").arg(i, 3, 10, QChar('0')) + suffix);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << i << suffix;
            // 16 << 20 is a 16 MiB size limit.
            const auto back = platform::parsePropertyList(f.readAll(), 16 << 20);
            ASSERT_TRUE(back.ok()) << i << suffix;
            EXPECT_EQ(back.value(), values[std::size_t(i)]) << i << suffix;
        }
    }
}
