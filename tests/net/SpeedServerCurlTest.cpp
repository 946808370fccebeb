// The loopback server checked with the system's own curl program, so that faults of the server are
// not hidden by matching faults of our client.
#include "LoopbackHosts.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

namespace {

class SpeedServerCurlTest : public ::testing::Test {
protected:
    // Skips when no curl program is found. The CA goes to a temporary file because curl takes
    // --cacert as a path.
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("curl")).isEmpty())
            GTEST_SKIP() << "no curl program";
        ASSERT_TRUE(hosts.valid() && dir.isValid());
        caFile = dir.filePath(QStringLiteral("ca.pem"));
        std::ofstream(caFile.toStdString()) << hosts.caPem();
    }

    struct Result {
        int exitCode = -1;
        QString out;
    };
    // curl with the test CA; `-w` prints what the test reads.
    Result curl(QStringList args, bool trustCa = true)
    {
        // -s and -o /dev/null leave only the -w output on stdout. --noproxy "*" keeps proxy
        // settings in the environment from diverting loopback requests.
        QStringList all{QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                        QStringLiteral("--noproxy"), QStringLiteral("*")};
        if (trustCa) all << QStringLiteral("--cacert") << caFile;
        all << args;
        QProcess p;
        p.start(QStringLiteral("curl"), all);
        p.waitForFinished(20000);
        // A process that did not exit normally reports -1 instead of its exit code.
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput())};
    }
    QString url(const QString& path)
    {
        // Addresses the intl.test server by IP and port, so no name resolution is involved.
        return QStringLiteral("https://127.0.0.1:%1%2").arg(server().port()).arg(path);
    }
    speedserver::SpeedServer& server() { return hosts.host("intl.test"); }

    // Only two hosts; every request here goes to intl.test.
    speedserver::LoopbackHosts hosts{{"intl.test", "canary.test"}};
    QTemporaryDir dir;
    QString caFile;
};

TEST_F(SpeedServerCurlTest, DownloadHeadAndUploadAnswerAsTheEndpointsPromise)
{
    auto r = curl({QStringLiteral("-w"), QStringLiteral("%{http_code} %{content_type} %{size_download}"),
                   url(QStringLiteral("/__down?bytes=4000000"))});
    EXPECT_EQ(r.exitCode, 0);
    // The -w format prints status, content type and byte count, separated by spaces.
    EXPECT_EQ(r.out, QStringLiteral("200 application/octet-stream 4000000"));

    // -I sends HEAD; zero bytes were asked for, and none must come back.
    r = curl({QStringLiteral("-I"), QStringLiteral("-w"), QStringLiteral("%{http_code} %{size_download}"),
              url(QStringLiteral("/__down?bytes=0"))});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, QStringLiteral("200 0"));

    const QString body = dir.filePath(QStringLiteral("zeros"));
    {
        std::ofstream f(body.toStdString(), std::ios::binary);
        const std::vector<char> zeros(8'000'000, 0);
        f.write(zeros.data(), std::streamsize(zeros.size()));
    }
    // Reset so bodyBytesRead counts only this 8000000-byte upload.
    server().resetCounters();
    r = curl({QStringLiteral("-w"), QStringLiteral("%{http_code}"), QStringLiteral("-H"),
              QStringLiteral("Content-Type: application/octet-stream"), QStringLiteral("--data-binary"),
              QStringLiteral("@") + body, url(QStringLiteral("/kestrova-speed/v1/up"))});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, QStringLiteral("200"));
    EXPECT_EQ(server().bodyBytesRead(), 8'000'000);
}

TEST_F(SpeedServerCurlTest, FaultSwitches)
{
    speedserver::Faults moved;
    moved.status = 301;
    moved.location = "https://canary.test/";
    // The fault applies to the path "/" only.
    server().setFaults("/", moved);
    auto r = curl({QStringLiteral("-w"), QStringLiteral("%{http_code} %{redirect_url}"), url(QStringLiteral("/"))});
    EXPECT_EQ(r.out, QStringLiteral("301 https://canary.test/"));

    speedserver::Faults hang;
    hang.hang = true;
    server().setFaults("/", hang);
    // --max-time 1 makes curl give up after a second, so the hanging server shows up as a timeout.
    r = curl({QStringLiteral("--max-time"), QStringLiteral("1"), url(QStringLiteral("/"))});
    EXPECT_EQ(r.exitCode, 28);  // operation timed out
}

TEST_F(SpeedServerCurlTest, SendBucketPacesTheDownload)
{
    // A busy machine may deliver slower than the bucket, never faster: the bucket lets one 16 KiB
    // slice through ahead of time, so 6 MB at 5 MB/s take at least (6 MB − 32 KiB) ÷ 5 MB/s.
    const double rate = 40e6 / 8, bytes = 6'000'000, ahead = 2 * 16 * 1024;
    server().resetCounters();
    server().setSendRate(rate);
    auto r = curl({QStringLiteral("-w"), QStringLiteral("%{speed_download} %{size_download}"),
                   url(QStringLiteral("/__down?bytes=6000000"))});
    ASSERT_EQ(r.exitCode, 0);
    const QStringList figures = r.out.split(QLatin1Char(' '));
    ASSERT_EQ(figures.size(), 2) << r.out.toStdString();
    EXPECT_EQ(figures[1].toLongLong(), 6'000'000);
    // curl may hold the last slice before the server has counted it.
    ASSERT_TRUE(server().waitUntilAnswered());
    EXPECT_EQ(server().bodyBytesSent(), 6'000'000);
    EXPECT_LE(figures[0].toDouble(), rate * bytes / (bytes - ahead));
}

TEST_F(SpeedServerCurlTest, TrustNeedsTheTestCa)
{
    EXPECT_EQ(curl({url(QStringLiteral("/"))}).exitCode, 0);
    const int untrusted = curl({url(QStringLiteral("/"))}, false).exitCode;
    // Without the CA, curl fails with 60 (peer certificate not verified) or 35 (TLS connect
    // error).
    EXPECT_TRUE(untrusted == 60 || untrusted == 35) << untrusted;
}

}  // namespace
