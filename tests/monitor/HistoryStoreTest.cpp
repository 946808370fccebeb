#include "monitor/HistoryStore.h"
#include "TestEnvironment.h"
#include "testing/FakeClock.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The fixtures are dated against the fake clock's start, 700000000.
struct HistoryFiles : ::testing::Test {
    platform::FakeClock clock;
    QString folder;

    void SetUp() override
    {
        folder = testenv::testPath();
        QDir().mkpath(folder);
    }

    QString historyPath() const { return folder + "/history.jsonl"; }

    void install(const char* fixture)
    {
        ASSERT_TRUE(QFile::copy(testenv::fixtures() + "/history/" + fixture, historyPath()));
        QFile::setPermissions(historyPath(), QFile::ReadOwner | QFile::WriteOwner);
    }

    QByteArray fileContent() const
    {
        QFile f(historyPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static QByteArray linesOf(const std::vector<HistoryRecord>& records)
    {
        QByteArray all;
        for (const HistoryRecord& r : records) all += *encodeHistoryLine(r);
        return all;
    }

    static std::vector<double> times(const std::vector<HistoryRecord>& records)
    {
        std::vector<double> t;
        for (const HistoryRecord& r : records) t.push_back(r.time.seconds);
        return t;
    }

    // Closes one minute stamped `time` with the given CPU mean.
    static void closeMinute(HistoryStore& store, Date time, double cpu)
    {
        MinuteSample s;
        s.cpu = cpu;
        s.memory = 0.5;
        store.recordTick(s);  // the open minute gets one tick ...
        store.flushMinute(time);  // ... and closes under the given start
    }
};

TEST_F(HistoryFiles, LoadSortsDropsAndRewrites)
{
    struct Case {
        const char* fixture;
        std::vector<double> times;
    };
    const Case cases[] = {
        {"out-of-order.jsonl", {699990000, 699990060, 699990120}},
        {"corrupt-middle.jsonl", {699990000, 699990120}},
        {"old-record.jsonl", {699395200, 699913600}},  // eight days old goes, exactly seven stays
        {"torn-last-line.jsonl", {699990000, 699990060}},
    };
    for (const Case& c : cases) {
        QFile::remove(historyPath());
        install(c.fixture);
        HistoryStore store(folder, clock, 4242);
        EXPECT_EQ(times(store.records()), c.times) << c.fixture;
        EXPECT_EQ(fileContent(), linesOf(store.records())) << c.fixture;
    }
}

TEST_F(HistoryFiles, ATidyFileIsReadWithoutBeingWrittenAgain)
{
    install("out-of-order.jsonl");
    const std::vector<HistoryRecord> sorted = HistoryStore(folder, clock, 4242).records();
    auto inode = [&] {
        struct stat st {};
        return ::stat(QFile::encodeName(historyPath()).constData(), &st) == 0 ? st.st_ino : 0;
    };
    const auto before = inode();
    HistoryStore again(folder, clock, 4242);
    EXPECT_EQ(again.records(), sorted);
    EXPECT_EQ(inode(), before);  // an atomic rewrite would have put a new file in its place

    // A blank line is not tidy: the next load writes the file anew.
    QFile f(historyPath());
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("\n");
    f.close();
    HistoryStore third(folder, clock, 4242);
    EXPECT_EQ(fileContent(), linesOf(sorted));
}

TEST_F(HistoryFiles, MinutesAreAppendedAndLateOnesInsertedInOrder)
{
    install("out-of-order.jsonl");
    HistoryStore store(folder, clock, 4242);
    QSignalSpy changed(&store, &HistoryStore::recordsChanged);

    closeMinute(store, Date{699990180}, 0.4);  // after the last: appended
    const QByteArray appended = fileContent();
    closeMinute(store, Date{699990060}, 0.9);  // same time as an existing record: replaces it
    closeMinute(store, Date{699990030}, 0.5);  // between two: inserted
    EXPECT_EQ(times(store.records()), (std::vector<double>{699990000, 699990030, 699990060, 699990120, 699990180}));
    EXPECT_EQ(store.records()[2].cpu, 0.9);
    EXPECT_EQ(fileContent(), linesOf(store.records()));
    EXPECT_EQ(changed.count(), 3);

    EXPECT_TRUE(appended.endsWith(*encodeHistoryLine(store.records().back())));
    HistoryStore again(folder, clock, 4242);
    EXPECT_EQ(again.records(), store.records());
}

TEST_F(HistoryFiles, AnAppendNeverGluesOntoATornLine)
{
    install("out-of-order.jsonl");
    HistoryStore store(folder, clock, 4242);
    // A writer killed mid-line leaves a fragment without its line feed.
    QFile f(historyPath());
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write(R"({"time":699990150,"cpu":0.)");
    f.close();

    closeMinute(store, Date{699990180}, 0.4);
    closeMinute(store, Date{699990240}, 0.6);
    HistoryStore again(folder, clock, 4242);
    EXPECT_EQ(times(again.records()), (std::vector<double>{699990000, 699990060, 699990120, 699990180, 699990240}));
}

// A clock that once ran ahead left a line dated 2127: the minutes after it are appended, never a
// reason to write the whole file again.
TEST_F(HistoryFiles, ALineFromTheFutureIsLeftWhereItIs)
{
    install("future-record.jsonl");
    const QByteArray original = fileContent();
    auto inode = [&] {
        struct stat st {};
        return ::stat(QFile::encodeName(historyPath()).constData(), &st) == 0 ? st.st_ino : 0;
    };
    const auto before = inode();
    HistoryStore store(folder, clock, 4242);
    ASSERT_EQ(inode(), before) << store.records().size();
    QByteArray appended;
    for (int minute = 0; minute < 60; ++minute) {
        clock.advance(60);
        closeMinute(store, clock.now() - 60, 0.4);
        appended += *encodeHistoryLine(store.records()[std::size_t(minute) + 1]);
        ASSERT_EQ(inode(), before) << "minute " << minute;
    }
    EXPECT_EQ(fileContent(), original + appended);
    EXPECT_EQ(store.records().size(), 62u);
    EXPECT_EQ(store.records().back().time, Date{3981225600});

    HistoryStore again(folder, clock, 4242);
    EXPECT_EQ(again.records(), store.records());
    EXPECT_EQ(inode(), before);
}

TEST_F(HistoryFiles, TheHourlyPruneRewritesWithoutOldRecords)
{
    install("old-record.jsonl");
    HistoryStore store(folder, clock, 4242);
    clock.advance(2 * 3600);  // the record at exactly seven days is now older
    closeMinute(store, clock.now() - 30, 0.3);
    EXPECT_EQ(times(store.records()), (std::vector<double>{699913600, clock.now().seconds - 30}));
    EXPECT_EQ(store.lastPrune(), clock.now() - 30);
    EXPECT_EQ(fileContent(), linesOf(store.records()));
}

TEST_F(HistoryFiles, AFileTooLargeToLoadIsMovedAsideBeforeTheFirstWrite)
{
    install("out-of-order.jsonl");
    // Too large to be ours to load: what this run holds is not the whole history.
    const HistoryStore::Limits limits{1024 * 1024, 1024 * 1024};
    ASSERT_EQ(::truncate(QFile::encodeName(historyPath()).constData(), limits.history + 1), 0);
    const QByteArray head = fileContent().left(300);

    HistoryStore store(folder, clock, 4242, limits);
    EXPECT_TRUE(store.records().empty());
    EXPECT_EQ(fileContent().left(300), head);  // untouched until something is written
    clock.advance(2 * 3600);
    closeMinute(store, clock.now(), 0.3);  // appended, then the hourly prune
    closeMinute(store, clock.now() - 600, 0.2);  // out of order
    EXPECT_EQ(store.records().size(), 2u);
    EXPECT_EQ(fileContent(), linesOf(store.records()));
    const QStringList aside = QDir(folder).entryList({"history.jsonl.unreadable-*"});
    ASSERT_EQ(aside.size(), 1);
    QFile kept(folder + "/" + aside.first());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.size(), limits.history + 1);
    EXPECT_EQ(kept.read(300), head);
}

TEST_F(HistoryFiles, ClearTreatsAMissingFileAsDoneAndTheNextMinuteCreatesIt)
{
    install("out-of-order.jsonl");
    HistoryStore store(folder, clock, 4242);
    store.recordTick(MinuteSample{});
    EXPECT_TRUE(store.clear());
    EXPECT_FALSE(QFile::exists(historyPath()));
    EXPECT_TRUE(store.records().empty());
    EXPECT_FALSE(store.lastSample());
    EXPECT_EQ(store.accumulator(), HistoryStore::Accumulator{});
    EXPECT_TRUE(store.clear());

    closeMinute(store, clock.now(), 0.3);
    EXPECT_EQ(fileContent(), linesOf(store.records()));
    EXPECT_EQ(store.records().size(), 1u);
}

TEST_F(HistoryFiles, ClearFailsOnAFolderAndChangesNothing)
{
    install("out-of-order.jsonl");
    HistoryStore store(folder, clock, 4242);
    QFile::remove(historyPath());
    QDir().mkpath(historyPath() + "/inside");
    EXPECT_FALSE(store.clear());
    EXPECT_EQ(store.records().size(), 3u);
}

TEST_F(HistoryFiles, MakesItsFolder)
{
    const QString nested = folder + "/deeper/Kestrova";
    HistoryStore store(nested, clock, 4242);
    EXPECT_TRUE(QFileInfo(nested).isDir());
    EXPECT_EQ(store.filePath(), nested + "/history.jsonl");
    EXPECT_EQ(store.eventPath(), nested + "/alert-events.json");
}

}  // namespace
