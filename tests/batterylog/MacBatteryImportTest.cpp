#include "TestEnvironment.h"

#include "batterylog/BatteryHealthParser.h"
#include "batterylog/MacBatteryImport.h"
#include "monitor/Executors.h"
#include "platform/PickedFile.h"
#include "testing/ManualExecutor.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray batteryLine = R"({"message":{"last_value_CycleCount":812,"last_value_UpdateTime":1700000000}})" "\n";
const QString unreadable = QString::fromUtf8("无法读取这个文件");
const QString tooLarge = QString::fromUtf8("日志超过 50 MB，请选一份较小的分析日志。");

QString writeFile(const QString& name, const QByteArray& bytes)
{
    const QString path = testenv::testPath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// A log of exactly `size` bytes whose battery line is the last thing in it.
QString writeSizedLog(const QString& name, qint64 size)
{
    QByteArray filler(size - batteryLine.size(), 'x');
    for (qint64 i = 4095; i < filler.size(); i += 4096) filler[i] = '\n';
    return writeFile(name, filler + batteryLine);
}

QString messageOf(const MacBatteryImport::ReadResult& result)
{
    const QString* message = std::get_if<QString>(&result);
    return message ? *message : QString();
}

QUrl local(const QString& path)
{
    return QUrl::fromLocalFile(path);
}

}  // namespace

TEST(BatteryLogRead, SizeLimitIsExactAndReadOnlyThatFar)
{
    const auto atLimit = MacBatteryImport::readLog(local(writeSizedLog("limit", MacBatteryImport::sizeLimit)));
    ASSERT_TRUE(std::holds_alternative<BatteryHealthRecord>(atLimit)) << messageOf(atLimit).toStdString();
    EXPECT_EQ(std::get<BatteryHealthRecord>(atLimit).cycleCount, 812);

    EXPECT_EQ(messageOf(MacBatteryImport::readLog(local(writeSizedLog("over", MacBatteryImport::sizeLimit + 1)))), tooLarge);

    // A sparse 1 GiB file: refused after limit + 1 bytes.
    const QString sparse = testenv::testPath("sparse");
    const int fd = ::open(QFile::encodeName(sparse).constData(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 1ll << 30), 0);
    ::close(fd);
    platform::PickedFile file = platform::PickedFile::open(sparse);
    ASSERT_TRUE(file.isOpen());
    const platform::BoundedRead read = platform::readBounded(file.descriptor(), MacBatteryImport::sizeLimit, MacBatteryImport::chunkSize, file.size());
    EXPECT_EQ(read.status, platform::BoundedRead::Status::tooLarge);
    EXPECT_EQ(read.bytes.size(), MacBatteryImport::sizeLimit + 1);
    EXPECT_EQ(messageOf(MacBatteryImport::readLog(local(sparse))), tooLarge);
}

TEST(BatteryLogRead, OnlyRegularFilesAreReadAndNothingBlocks)
{
    const QString good = writeFile("good", batteryLine);
    const QString link = testenv::testPath("link");
    ASSERT_EQ(::symlink(QFile::encodeName(good).constData(), QFile::encodeName(link).constData()), 0);
    const QString folder = testenv::testPath("folder");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString fifo = testenv::testPath("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    EXPECT_TRUE(std::holds_alternative<BatteryHealthRecord>(MacBatteryImport::readLog(local(good))));
    for (const QString& path : {link, folder, fifo}) EXPECT_EQ(messageOf(MacBatteryImport::readLog(local(path))), unreadable) << path.toStdString();
    EXPECT_EQ(messageOf(MacBatteryImport::readLog(QUrl(QStringLiteral("https://example.com/log.ips")))), unreadable);
    EXPECT_EQ(messageOf(MacBatteryImport::readLog(local(testenv::testPath("missing")))), platform::fileErrorText(ENOENT));
    EXPECT_EQ(messageOf(MacBatteryImport::readLog(local(good + QStringLiteral("/below")))), platform::fileErrorText(ENOTDIR));
}

TEST(BatteryLogRead, TextIsRepairedAndAnEmptyFileHasNoBatteryData)
{
    const QByteArray broken = QByteArray("\xff\xfe{\"a\":1}\xc3\n{\"x\":\"\xe2\x80\",") + batteryLine.mid(1) + QByteArray("\xf0\x9f");
    const auto record = MacBatteryImport::readLog(local(writeFile("broken", broken)));
    ASSERT_TRUE(std::holds_alternative<BatteryHealthRecord>(record)) << messageOf(record).toStdString();
    EXPECT_EQ(std::get<BatteryHealthRecord>(record).cycleCount, 812);

    EXPECT_EQ(messageOf(MacBatteryImport::readLog(local(writeFile("empty", {})))),
              description(BatteryHealthParseError::noBatteryData));
}

TEST(BatteryLogRead, FileErrorsReadInChinese)
{
    for (int error : {ENOENT, EACCES, EIO, ENOTDIR, EMFILE, 12345}) {
        const QString text = platform::fileErrorText(error);
        EXPECT_FALSE(text.isEmpty());
        EXPECT_TRUE(text.contains(QChar(0x6587)) || text.contains(QChar(0x8BFB))) << text.toStdString();  // 文 or 读
    }
    EXPECT_TRUE(platform::fileErrorText(12345).contains(QStringLiteral("12345")));
}

// The model with a reader that answers only when the test lets the job run.
class BatteryImportModel : public ::testing::Test {
protected:
    BatteryHealthRecord recordWith(int64_t cycles)
    {
        BatteryHealthRecord r;
        r.cycleCount = cycles;
        r.recordedAt = r.importedAt = Date{double(cycles)};
        r.inferredDate = true;
        return r;
    }

    void SetUp() override
    {
        model = std::make_unique<MacBatteryImport>(executor, [this](const QUrl& location) -> MacBatteryImport::ReadResult {
            ++reads;
            const QString name = location.fileName();
            if (name.startsWith(QLatin1String("bad"))) return QStringLiteral("failed");
            return recordWith(name.toLongLong());
        });
    }

    // Lets the pending read run and hands its result back.
    void finishRead()
    {
        ASSERT_EQ(executor->pending(), 1u);
        executor->runNext();
        QCoreApplication::processEvents();
    }

    void importAndFinish(const char* name, bool comparison)
    {
        model->importLog(local(QString::fromLatin1(name)), comparison);
        finishRead();
    }

    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::unique_ptr<MacBatteryImport> model;
    int reads = 0;
};

TEST_F(BatteryImportModel, OneImportAtATimeAndComparisonsNeedAFirstLog)
{
    model->importLog(local("/x/2"), true);
    EXPECT_EQ(executor->posted(), 0u);
    EXPECT_FALSE(model->isImporting());

    QSignalSpy importing(model.get(), &MacBatteryImport::isImportingChanged);
    model->importLog(local("/x/5"), false);
    EXPECT_TRUE(model->isImporting());
    model->importLog(local("/x/6"), false);  // dropped, not queued
    EXPECT_EQ(executor->posted(), 1u);
    finishRead();
    EXPECT_FALSE(model->isImporting());
    EXPECT_EQ(importing.count(), 2);
    EXPECT_EQ(model->record()->cycleCount, 5);
    EXPECT_EQ(reads, 1);
}

TEST_F(BatteryImportModel, FailuresKeepTheRecordsAndNewFirstLogsDropTheComparison)
{
    importAndFinish("/x/5", false);
    importAndFinish("/x/6", true);
    EXPECT_EQ(model->comparison()->cycleCount, 6);

    importAndFinish("/x/bad", true);
    EXPECT_EQ(model->record()->cycleCount, 5);
    EXPECT_EQ(model->comparison()->cycleCount, 6);
    EXPECT_EQ(model->errorMessage(), QStringLiteral("failed"));

    model->importLog(local("/x/7"), false);
    EXPECT_FALSE(model->errorMessage());  // cleared when the next import starts
    finishRead();
    EXPECT_EQ(model->record()->cycleCount, 7);
    EXPECT_FALSE(model->comparison());

    importAndFinish("/x/8", true);
    importAndFinish("/x/bad", false);
    model->removeComparison();
    EXPECT_FALSE(model->comparison());
    EXPECT_FALSE(model->errorMessage());
    model->clear();
    EXPECT_FALSE(model->record());
}

TEST_F(BatteryImportModel, EqualValuesDoNotNotify)
{
    QSignalSpy records(model.get(), &MacBatteryImport::recordChanged);
    QSignalSpy errors(model.get(), &MacBatteryImport::errorMessageChanged);
    model->clear();
    model->setErrorMessage(std::nullopt);
    EXPECT_EQ(records.count() + errors.count(), 0);
    model->setErrorMessage(QStringLiteral("a"));
    model->setErrorMessage(QStringLiteral("a"));
    EXPECT_EQ(errors.count(), 1);
}

TEST_F(BatteryImportModel, AResultArrivingAfterTheModelIsGoneIsDropped)
{
    model->importLog(local("/x/5"), false);
    model.reset();
    executor->runAll();
    QCoreApplication::processEvents();
    EXPECT_EQ(reads, 1);
}

TEST(BatteryImportModelThreads, ImportsOnItsOwnPool)
{
    const QString path = writeFile("threaded", batteryLine);
    MacBatteryImport model;
    QSignalSpy finished(&model, &MacBatteryImport::importFinished);
    model.importLog(QUrl::fromLocalFile(path), false);
    ASSERT_TRUE(finished.wait(5000));
    ASSERT_TRUE(model.record());
    EXPECT_EQ(model.record()->cycleCount, 812);
    EXPECT_FALSE(model.isImporting());
}
