#include "ui/update/UpdateCheck.h"

#include "net/Origins.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QUrl>
#include <charconv>
#include <mutex>

namespace update {

std::optional<Version> parseVersion(const QString& text)
{
    const QStringList pieces = text.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (pieces.isEmpty() || pieces.size() > 3) return std::nullopt;
    Version v{0, 0, 0};
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QString& p = pieces[i];
        if (p.isEmpty()) return std::nullopt;
        for (QChar c : p)
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        const QByteArray digits = p.toLatin1();
        std::int64_t n = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
        if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
        v[std::size_t(i)] = n;
    }
    return v;
}

bool isNewer(const std::vector<std::int64_t>& a, const std::vector<std::int64_t>& b)
{
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i]) return a[i] > b[i];
    return a.size() > b.size();
}

bool alwaysSatisfied(const Version&) { return true; }

UpdateResult evaluate(const std::optional<ManifestAnswer>& answer, const QString& manifestUrl,
                      const QString& localVersion, const QString& localBuild, const SystemAtLeast& systemAtLeast)
{
    const UpdateResult failed{UpdateResult::failed, {}, std::nullopt};
    if (!answer || answer->status != 200) return failed;
    const QUrl final(answer->finalUrl);
    if (!final.isValid() || final.scheme() != QLatin1String("https")) return failed;
    if (final.host() != QUrl(manifestUrl).host()) return failed;
    if (answer->body.size() > manifestLimit) return failed;

    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(answer->body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return failed;
    const QJsonValue release = doc.object().value(QLatin1String("release"));
    if (release.isUndefined() || release.isNull()) return {UpdateResult::noRelease, {}, std::nullopt};
    if (!release.isObject()) return failed;
    const QJsonObject r = release.toObject();
    const QJsonValue version = r.value(QLatin1String("version"));
    const QJsonValue build = r.value(QLatin1String("build"));
    const QJsonValue minimum = r.value(QLatin1String("minimumMacOS"));
    if (!version.isString() || !build.isString() || !minimum.isString()) return failed;

    const auto remoteVersion = parseVersion(version.toString());
    const auto local = parseVersion(localVersion);
    const auto remoteBuild = parseVersion(build.toString());
    const auto localB = parseVersion(localBuild);
    const auto required = parseVersion(minimum.toString());
    if (!remoteVersion || !local || !remoteBuild || !localB || !required) return failed;

    auto list = [](const Version& v) { return std::vector<std::int64_t>(v.begin(), v.end()); };
    const bool newer = isNewer(list(*remoteVersion), list(*local)) ||
                       (*remoteVersion == *local && isNewer(list(*remoteBuild), list(*localB)));
    if (!newer) return {UpdateResult::upToDate, {}, std::nullopt};
    if (systemAtLeast && systemAtLeast(*required)) return {UpdateResult::available, version.toString(), std::nullopt};
    return {UpdateResult::available, version.toString(), minimum.toString()};
}

QString manifestURL() { return QString::fromUtf8(net::origins::makerSite) + QStringLiteral("/downloads/kestrova/latest.json"); }
QString downloadPageURL() { return QString::fromUtf8(net::origins::makerSite) + QStringLiteral("/apps/kestrova#downloads"); }

struct ManifestFetcher::Inbox : net::HttpDelegate {
    std::mutex lock;
    QByteArray body;
    std::optional<net::HttpResponse> response;
    net::HttpError error = net::HttpError::none;
    bool finished = false;
    ManifestFetcher* owner = nullptr;  // cleared under the lock when the fetcher goes

    void received(const net::HttpTask&, const net::HttpResponse&, const char* data, std::size_t size) override
    {
        std::lock_guard guard(lock);
        body.append(data, qsizetype(size));
    }
    void completed(const net::HttpTask&, const std::optional<net::HttpResponse>& r, net::HttpError e) override
    {
        std::lock_guard guard(lock);
        response = r;
        error = e;
        finished = true;
        if (owner) QMetaObject::invokeMethod(owner, "takeAnswer", Qt::QueuedConnection);
    }
};

ManifestFetcher::ManifestFetcher(Options options, QObject* parent) : QObject(parent), options_(std::move(options)) {}

ManifestFetcher::~ManifestFetcher()
{
    if (inbox_) {
        std::lock_guard guard(inbox_->lock);
        inbox_->owner = nullptr;
    }
    if (session_) session_->invalidate();
}

void ManifestFetcher::fetch(const QString& url, std::function<void(std::optional<ManifestAnswer>)> done)
{
    done_ = std::move(done);
    host_ = QUrl(url).host();
    redirects_ = 0;
    request(url);
}

void ManifestFetcher::request(const QString& url)
{
    if (session_) session_->invalidate();
    inbox_ = std::make_shared<Inbox>();
    inbox_->owner = this;
    net::HttpSessionConfig config;
    config.allowsExpensive = true;  // a few kilobytes; the check is the user's own request
    config.test = options_.test;
    session_ = std::make_unique<net::HttpSession>(config, inbox_);
    net::HttpRequest r;
    r.url = url.toStdString();
    r.idleTimeout = options_.idleTimeout;
    r.wholeTimeout = options_.wholeTimeout;
    // A longer declared length is refused at the headers; an undeclared one at byte 16385.
    r.maxBodyBytes = manifestLimit;
    session_->start(std::move(r));
    currentUrl_ = url;
}

void ManifestFetcher::takeAnswer()
{
    std::optional<net::HttpResponse> response;
    net::HttpError error;
    QByteArray body;
    {
        std::lock_guard guard(inbox_->lock);
        if (!inbox_->finished) return;
        response = inbox_->response;
        error = inbox_->error;
        body = inbox_->body;
    }
    auto finish = [this](std::optional<ManifestAnswer> answer) {
        if (session_) session_->invalidate();
        if (auto done = std::exchange(done_, nullptr)) done(std::move(answer));
    };
    if (error != net::HttpError::none || !response) return finish(std::nullopt);
    if (response->status >= 300 && response->status < 400 && !response->location.empty()) {
        // Followed only to https on the manifest's own host, checked before anything is sent there.
        const QUrl next = QUrl(currentUrl_).resolved(QUrl(QString::fromStdString(response->location)));
        if (next.scheme() != QLatin1String("https") || next.host() != host_ || ++redirects_ > 5)
            return finish(std::nullopt);
        return request(next.toString());
    }
    finish(ManifestAnswer{response->status, currentUrl_, body});
}

}  // namespace update
