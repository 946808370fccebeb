#pragma once

#include "net/HttpSession.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace update {

using Version = std::array<std::int64_t, 3>;

// 1 to 3 dot-separated runs of ASCII digits, each fitting a signed 64-bit integer, padded with zeros.
// Nothing is trimmed; anything else is none.
std::optional<Version> parseVersion(const QString& text);
// Lexicographic: the first differing element decides; when one list runs out, the longer is newer.
bool isNewer(const std::vector<std::int64_t>& a, const std::vector<std::int64_t>& b);

struct UpdateResult {
    enum Kind { available, noRelease, upToDate, failed };
    Kind kind = failed;
    QString version;                 // available: the manifest's text as received
    std::optional<QString> requirement;  // available: the minimum system, when this one is older

    bool operator==(const UpdateResult&) const = default;
};

// What the fetch brought back; absent when the transfer failed.
struct ManifestAnswer {
    int status = 0;
    QString finalUrl;
    QByteArray body;
};

// Whether this system is at least the given version. On Linux the manifest's minimum names the other
// platform's releases, so the program's own provider always says yes.
using SystemAtLeast = std::function<bool(const Version&)>;
bool alwaysSatisfied(const Version&);

inline constexpr qsizetype manifestLimit = 16384;

// The whole decision: acceptance of the answer, the manifest, the five versions, newer or not.
UpdateResult evaluate(const std::optional<ManifestAnswer>& answer, const QString& manifestUrl,
                      const QString& localVersion, const QString& localBuild, const SystemAtLeast& systemAtLeast);

QString manifestURL();      // the maker's site + "/downloads/kestrova/latest.json"
QString downloadPageURL();  // the maker's site + "/apps/kestrova#downloads"

// One check's transfer: a fresh session, 10 s without data or 15 s in all, at most 16384 bytes of body,
// redirects followed only to https on the manifest's own host (at most five), certificates verified.
// `done` runs once on the UI thread, unless the fetcher is destroyed first.
class ManifestFetcher : public QObject {
    Q_OBJECT
public:
    struct Options {
        std::shared_ptr<const net::HttpTestConfig> test;
        double idleTimeout = 10;
        double wholeTimeout = 15;
    };
    explicit ManifestFetcher(Options options, QObject* parent = nullptr);
    ~ManifestFetcher() override;

    void fetch(const QString& url, std::function<void(std::optional<ManifestAnswer>)> done);

    struct Inbox;

private:
    Q_INVOKABLE void takeAnswer();
    void request(const QString& url);

    Options options_;
    std::shared_ptr<Inbox> inbox_;
    std::unique_ptr<net::HttpSession> session_;
    std::function<void(std::optional<ManifestAnswer>)> done_;
    QString host_;
    QString currentUrl_;
    int redirects_ = 0;
};

}  // namespace update
