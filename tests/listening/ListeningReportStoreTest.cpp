#include "TestEnvironment.h"
#include "TestZipWriter.h"
#include "HealthExportBuilder.h"
#include "listening/ListeningReportStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>

using namespace listening;
using Store = ListeningReportStore;

namespace {

// Runs the event loop until `done` holds (or 10 s pass).
template <typename F> bool waitFor(F done)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return done();
}

QString freshDir()
{
    const QString dir = testenv::testPath("store");
    QDir(dir).removeRecursively();
    return dir;
}

void writeRaw(const QString& dir, const QByteArray& bytes)
{
    QDir().mkpath(dir);
    QFile f(dir + "/report.json");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readRaw(const QString& dir)
{
    QFile f(dir + "/report.json");
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

ListeningReport someReport(double seconds = 60)
{
    ListeningReport r;
    r.importedAt = Date{1};
    r.timeZoneIdentifier = "UTC";
    r.all.duration = seconds;
    r.all.days = {{Date{0}, seconds, 70.0}};
    r.devices = {{QStringLiteral("AirPods"), r.all}};
    return r;
}

void loadNow(Store& s)
{
    bool done = false;
    s.load([&] { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
}

// A worker that waits until the test lets it go, then returns the report given.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    std::atomic<int> started{0};
    void release()
    {
        std::lock_guard l(m);
        open = true;
        cv.notify_all();
    }
    Store::Builder builder(ListeningReport report)
    {
        return [this, report](const QString&, std::stop_token) {
            std::unique_lock l(m);
            ++started;
            cv.wait(l, [&] { return open; });
            Store::BuildOutcome o;
            o.report = report;
            o.bytes = *report.encode();
            return o;
        };
    }
};

TEST(ListeningReportStore, FirstStartWithoutAFolder)
{
    Store s(freshDir());
    EXPECT_TRUE(s.isLoading());
    QSignalSpy loading(&s, &Store::loadingChanged);
    loadNow(s);
    EXPECT_FALSE(s.isLoading());
    EXPECT_FALSE(s.report());
    EXPECT_FALSE(s.hasSavedReport());
    EXPECT_FALSE(s.error());
    EXPECT_EQ(loading.count(), 1);
    // A second load reads nothing and answers at once.
    bool done = false;
    s.load([&] { done = true; });
    EXPECT_TRUE(done);
}

TEST(ListeningReportStore, UnreadableFilesAreKeptAndNeverOverwritten)
{
    ListeningReport noDevices = someReport();
    noDevices.devices.clear();
    ListeningReport badZone = someReport();
    badZone.timeZoneIdentifier = "Nowhere/Land";
    const QByteArray big = someReport().encode()->append(QByteArray(Store::fileLimit + 1 - someReport().encode()->size(), ' '));
    const QByteArray cases[] = {big, "{not json", *noDevices.encode(), *badZone.encode()};
    for (const QByteArray& bytes : cases) {
        const QString dir = freshDir();
        writeRaw(dir, bytes);
        Store s(dir);
        loadNow(s);
        EXPECT_TRUE(s.readFailed());
        EXPECT_TRUE(s.hasSavedReport());
        EXPECT_EQ(s.error(), message(ReportError::unreadable));
        EXPECT_FALSE(s.report());

        // An import reads the file again first, finds it still unusable, and stops without touching it.
        Gate gate;
        gate.release();
        s.setBuilder(gate.builder(someReport()));
        bool done = false;
        s.importExport("unused", [&] { done = true; });
        ASSERT_TRUE(waitFor([&] { return done; }));
        EXPECT_EQ(gate.started, 0);
        EXPECT_FALSE(s.isImporting());
        EXPECT_EQ(s.error(), message(ReportError::unreadable));
        EXPECT_EQ(readRaw(dir), bytes);
    }
    // The limit itself is allowed (trailing blanks are still JSON).
    const QString dir = freshDir();
    writeRaw(dir, big.left(Store::fileLimit));
    EXPECT_EQ(Store::read(dir + "/report.json").kind, Store::ReadKind::saved);
}

TEST(ListeningReportStore, ImportSavesPrivatelyAndReloadsEqual)
{
    HealthExportBuilder b;
    b.headphone("2024-03-01 10:00:00 +0800", "2024-03-01 10:30:00 +0800", "60", "dBASPL",
                "device=\"" + HealthExportBuilder::escape(HealthExportBuilder::device("AirPods Pro", "Apple Inc.", "0x2014")) + "\"")
        .headphone("2024-03-01 10:15:00 +0800", "2024-03-01 10:45:00 +0800", "", "")
        .headphone("2024-03-01 10:20:00 +0800", "2024-03-01 10:40:00 +0800", "80");
    TestZipWriter w;
    w.add("apple_health_export/export.xml", b.document());
    w.add("apple_health_export/export_cda.xml", "<x/>");
    const QString zip = testenv::testPath("export.zip");
    {
        QFile f(zip);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const std::string bytes = w.build();
        f.write(bytes.data(), qint64(bytes.size()));
    }
    const QString dir = freshDir() + "/deeper";
    Store s(dir);
    QSignalSpy reports(&s, &Store::reportChanged);
    bool done = false;
    s.importExport(zip, [&] { done = true; });
    EXPECT_TRUE(s.isImporting());
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_FALSE(s.isImporting());
    EXPECT_FALSE(s.operationID());
    ASSERT_TRUE(s.report()) << (s.error() ? s.error()->toStdString() : "");
    EXPECT_FALSE(s.error());
    EXPECT_TRUE(s.hasSavedReport());
    EXPECT_EQ(s.report()->all.days[0].duration, 2700);
    EXPECT_NEAR(*s.report()->all.days[0].averageDecibels, 74.108, 0.001);
    EXPECT_EQ(s.report()->devices.size(), 2u);

    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(dir).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(QFile::encodeName(dir + "/report.json").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    Store again(dir);
    loadNow(again);
    ASSERT_TRUE(again.report());
    EXPECT_EQ(*again.report(), *s.report());
}

TEST(ListeningReportStore, FailedImportKeepsTheReportAndItsMessageShows)
{
    const QString dir = freshDir();
    writeRaw(dir, *someReport().encode());
    Store s(dir);
    loadNow(s);
    ASSERT_TRUE(s.report());
    bool done = false;
    s.importExport(testenv::testPath("missing.zip"), [&] { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_EQ(s.report(), someReport());
    ASSERT_TRUE(s.error());
    EXPECT_FALSE(s.error()->isEmpty());
    EXPECT_EQ(readRaw(dir), *someReport().encode());

    // A later successful import replaces it and clears the message as soon as its worker starts.
    Gate gate;
    s.setBuilder(gate.builder(someReport(120)));
    done = false;
    s.importExport("x", [&] { done = true; });
    ASSERT_TRUE(waitFor([&] { return !s.error(); }));
    gate.release();
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_EQ(s.report(), someReport(120));
    EXPECT_EQ(readRaw(dir), *someReport(120).encode());
}

TEST(ListeningReportStore, OneImportAtATimeAndClearSupersedes)
{
    const QString dir = freshDir();
    Store s(dir);
    Gate first;
    s.setBuilder(first.builder(someReport(100)));
    bool firstDone = false, secondDone = false;
    s.importExport("a", [&] { firstDone = true; });
    s.importExport("b", [&] { secondDone = true; });
    EXPECT_TRUE(secondDone);  // ignored at once
    ASSERT_TRUE(waitFor([&] { return first.started == 1; }));

    // Clear while it runs: reset at once; the late result is neither saved nor shown.
    EXPECT_FALSE(s.clear());
    EXPECT_FALSE(s.isImporting());
    EXPECT_FALSE(s.operationID());
    Gate second;
    s.setBuilder(second.builder(someReport(200)));
    bool thirdDone = false;
    s.importExport("c", [&] { thirdDone = true; });
    ASSERT_TRUE(waitFor([&] { return second.started == 1; }));
    first.release();
    ASSERT_TRUE(waitFor([&] { return firstDone; }));
    EXPECT_FALSE(s.report());
    EXPECT_TRUE(readRaw(dir).isEmpty());
    EXPECT_TRUE(s.isImporting());  // the later import is left alone
    second.release();
    ASSERT_TRUE(waitFor([&] { return thirdDone; }));
    EXPECT_EQ(s.report(), someReport(200));
    EXPECT_FALSE(s.isImporting());
}

TEST(ListeningReportStore, ClearDuringTheFirstReadDropsIt)
{
    const QString dir = freshDir();
    writeRaw(dir, *someReport().encode());
    Store s(dir);
    bool done = false;
    s.load([&] { done = true; });
    EXPECT_FALSE(s.clear());
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_FALSE(s.report());
    EXPECT_FALSE(s.hasSavedReport());
    EXPECT_FALSE(QFile::exists(dir + "/report.json"));
    // Deleting what is already gone is fine.
    EXPECT_FALSE(s.clear());
}

TEST(ListeningReportStore, CancelledImportShowsNothing)
{
    Store s(freshDir());
    Gate gate;
    s.setBuilder(gate.builder(someReport()));
    bool done = false;
    s.importExport("x", [&] { done = true; });
    ASSERT_TRUE(waitFor([&] { return gate.started == 1; }));
    s.cancelImport();
    gate.release();
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_FALSE(s.report());
    EXPECT_FALSE(s.error());
    EXPECT_FALSE(s.isImporting());
}

TEST(ListeningReportStore, StoreGoneWhileWorking)
{
    Gate gate;
    {
        Store s(freshDir());
        s.setBuilder(gate.builder(someReport()));
        s.importExport("x");
        ASSERT_TRUE(waitFor([&] { return gate.started == 1; }));
    }
    gate.release();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
}

// Reports saved before names were grouped as they show may hold two groups without a name, or two
// that show alike: they still read, with their groups as saved.
TEST(ListeningReportStore, EarlierReportsWithGroupsThatShowAlikeStillRead)
{
    const QByteArray sum = "{\"duration\":60,\"firstRecord\":0,\"days\":[{\"date\":0,\"duration\":60}]}";
    const QByteArray bytes = "{\"importedAt\":1,\"timeZoneIdentifier\":\"UTC\",\"all\":" + sum + ",\"devices\":["
        "{\"summary\":" + sum + "},{\"summary\":" + sum + "},"
        "{\"name\":\"Buds \xEF\xBF\xBD\",\"summary\":" + sum + "},{\"name\":\"Buds \xEF\xBF\xBD\",\"summary\":" + sum + "},"
        "{\"name\":\" AirPods\",\"summary\":" + sum + "},{\"name\":\"\\u2800\",\"summary\":" + sum + "},"
        "{\"name\":\"Caf\\u00e9\",\"summary\":" + sum + "},{\"name\":\"Cafe\\u0301\",\"summary\":" + sum + "}]}";
    const QString dir = freshDir();
    writeRaw(dir, bytes);
    const Store::ReadResult read = Store::read(dir + "/report.json");
    ASSERT_EQ(read.kind, Store::ReadKind::saved);
    ASSERT_TRUE(read.report);
    const QString buds = QStringLiteral("Buds ") + QChar(QChar::ReplacementCharacter);
    std::vector<std::optional<QString>> names;
    for (const ListeningDevice& d : read.report->devices)
        names.push_back(d.name);
    // A name that shows nothing reads as none; accents apart or together stay two groups.
    EXPECT_EQ(names, (std::vector<std::optional<QString>>{std::nullopt, std::nullopt, buds, buds, QStringLiteral("AirPods"),
                                                          std::nullopt, QStringLiteral("Caf\u00E9"), QStringLiteral("Cafe\u0301")}));
}

TEST(ListeningReportStore, SaveLimit)
{
    Store s(freshDir());
    EXPECT_EQ(s.save(QByteArray(Store::fileLimit + 1, ' ')), ReportError::tooLarge);
    const QString file = testenv::testPath("plainfile");
    writeRaw(testenv::testPath("x"), "x");
    QFile(file).open(QIODevice::WriteOnly);
    Store blocked(file + "/sub");  // a folder that can't be made
    EXPECT_EQ(blocked.save("{}"), ReportError::saveFailed);
}

}  // namespace
