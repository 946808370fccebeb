/*
 * Keeps the saved listening report on disk and in memory for the UI, reading it and building new
 * ones from Health exports on the global thread pool. Work goes through runInBackground, and its
 * result is posted back as a ResultEvent through the shared Mailbox and applied in event() on the
 * store's thread. Concurrent loads share one LoadTask. An import is one Operation, current while
 * operationID_ holds its id: it first waits for any pending load, then builds on a worker and
 * saves on the UI thread. clear makes in-flight results stale; stale results change no state but
 * still run their callbacks.
 */
#include "listening/ListeningReportStore.h"

#include "listening/Cancellation.h"
#include "listening/HealthExport.h"
#include "platform/Contained.h"
#include "platform/FreedMemory.h"
#include "platform/Xdg.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QFile>
#include <QThreadPool>
#include <QTimeZone>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace listening {

struct ListeningReportStore::LoadTask {
    // Callbacks from every load call made while this read was pending, run once when its result
    // arrives.
    std::vector<std::function<void()>> waiters;
};

struct ListeningReportStore::Operation {
    // Compared with operationID_ to tell whether this import is still the current one.
    QUuid id;
    std::stop_source stop;
    // Run once, by finishImport.
    std::function<void()> done;
};

// The way back from the thread pool: posting happens under the lock, and the store clears the receiver
// under the same lock before it goes, so nothing is ever posted to a store that is gone (and what was
// posted before is dropped with it).
struct ListeningReportStore::Mailbox {
    std::mutex mutex;
    // The store while it exists; null once its destructor has begun.
    QObject* receiver = nullptr;
};

namespace {

// A result on its way back to the store; the event queue owns it, so it is used and dropped on the UI
// thread (or dropped with the store), never on the worker.
struct ResultEvent : QEvent {
    static QEvent::Type type()
    {
        // Registered on first use; the static gives the worker and event() the same type.
        static const QEvent::Type t = static_cast<QEvent::Type>(QEvent::registerEventType());
        return t;
    }
    explicit ResultEvent(std::function<void()> apply) : QEvent(type()), apply(std::move(apply)) {}
    std::function<void()> apply;
};

}  // namespace

template <typename Work, typename Failure, typename Then>
void ListeningReportStore::runInBackground(Work work, Failure failure, Then then)
{
    // The mailbox is held by shared pointer, so a worker that outlives the store still has a lock
    // to take.
    QThreadPool::globalInstance()->start([mailbox = mailbox_, work = std::move(work), failure = std::move(failure),
                                          then = std::move(then)]() mutable {
        auto result = platform::resultOrFailure(work, failure);
        // then runs later on the store's thread, when the event is handled, not on this worker.
        auto* event = new ResultEvent([then = std::move(then), result = std::move(result)]() mutable { then(std::move(result)); });
        std::lock_guard lock(mailbox->mutex);
        // The store is gone, so the result is dropped on the worker without being applied.
        if (!mailbox->receiver) {
            delete event;
            return;
        }
        QCoreApplication::postEvent(mailbox->receiver, event);
    });
}

bool ListeningReportStore::event(QEvent* e)
{
    {
        // Pairs with the worker's post under this lock: what it made is seen whole here.
        std::lock_guard lock(mailbox_->mutex);
    }
    if (e->type() != ResultEvent::type())
        return QObject::event(e);
    // Applying results here keeps every change to the store's state on the store's thread.
    static_cast<ResultEvent*>(e)->apply();
    return true;
}

// An empty directory means the default folder under the platform data directory. builder_ is what
// an import runs on the worker, starting as buildFromExport.
ListeningReportStore::ListeningReportStore(const QString& directory, QObject* parent)
    : QObject(parent),
      directory_(directory.isEmpty() ? platform::dataDir() + QStringLiteral("/Listening") : directory),
      mailbox_(std::make_shared<Mailbox>()),
      builder_(&ListeningReportStore::buildFromExport)
{
    mailbox_->receiver = this;
}

ListeningReportStore::~ListeningReportStore()
{
    {
        std::lock_guard lock(mailbox_->mutex);
        // Cleared first, so no worker can post once destruction has begun.
        mailbox_->receiver = nullptr;
    }
    // Lets a running import's worker stop early, since its result would be dropped anyway.
    if (running_)
        running_->stop.request_stop();
}

QString ListeningReportStore::filePath() const { return directory_ + QStringLiteral("/report.json"); }

void ListeningReportStore::setImporting(bool v)
{
    // Each of these setters emits only on a real change; setReport below emits every time.
    if (std::exchange(isImporting_, v) != v)
        emit importingChanged();
}
void ListeningReportStore::setLoading(bool v)
{
    if (std::exchange(isLoading_, v) != v)
        emit loadingChanged();
}
void ListeningReportStore::setHasSavedReport(bool v)
{
    if (std::exchange(hasSavedReport_, v) != v)
        emit savedReportChanged();
}
void ListeningReportStore::setReadFailed(bool v)
{
    if (std::exchange(readFailed_, v) != v)
        emit readFailedChanged();
}
void ListeningReportStore::setError(std::optional<QString> v)
{
    if (error_ != v) {
        error_ = std::move(v);
        emit errorChanged();
    }
}
void ListeningReportStore::setReport(std::optional<ListeningReport> r)
{
    report_ = std::move(r);
    emit reportChanged();
}

void ListeningReportStore::load(std::function<void()> done)
{
    // Reads only while isLoading_ is set. Otherwise the state is already settled and done runs at
    // once.
    if (!isLoading_) {
        if (done)
            done();
        return;
    }
    // A read already in flight is joined instead of starting another.
    if (!loadTask_) {
        auto task = std::make_shared<LoadTask>();
        loadTask_ = task;
        // The failure lambda gives a failed read as the fallback value of the same type.
        runInBackground([file = filePath()] { return read(file); }, [] { return ReadResult{ReadKind::failed, {}}; },
                        [this, task](ReadResult result) { applyRead(task, std::move(result)); });
    }
    if (done)
        loadTask_->waiters.push_back(std::move(done));
}

void ListeningReportStore::applyRead(const std::shared_ptr<LoadTask>& task, ReadResult result)
{
    // A task that is no longer current was dropped by clear, so its result must not overwrite the
    // cleared state.
    if (loadTask_ == task) {
        loadTask_.reset();
        setLoading(false);
        switch (result.kind) {
        case ReadKind::saved:
            setReport(std::move(result.report));
            setHasSavedReport(true);
            setReadFailed(false);
            setError(std::nullopt);
            break;
        case ReadKind::missing:
            setReport(std::nullopt);
            setHasSavedReport(false);
            setReadFailed(false);
            setError(std::nullopt);
            break;
        case ReadKind::failed:
            // Any previous report stays in memory. A file exists but cannot be used, and
            // importExport will not go on while this flag is set.
            setHasSavedReport(true);
            setReadFailed(true);
            setError(message(ReportError::unreadable));
            break;
        }
    }
    // Callers waiting on a read that was dropped still go on; they see the state as it now is.
    for (auto& waiter : std::exchange(task->waiters, {}))
        waiter();
}

void ListeningReportStore::importExport(const QString& path, std::function<void()> done)
{
    // Only one import runs at a time; a second call finishes at once without starting anything.
    if (isImporting_) {
        if (done)
            done();
        return;
    }
    auto op = std::make_shared<Operation>();
    op->id = QUuid::createUuid();
    op->done = std::move(done);
    running_ = op;
    operationID_ = op->id;
    setImporting(true);
    if (readFailed_)
        setLoading(true);  // read the unusable file again before anything else
    load([this, op, path] {
        // The import ends here if the file still cannot be read, if clear made it stale, or if it
        // was cancelled during the load.
        if (readFailed_ || operationID_ != op->id || op->stop.stop_requested()) {
            finishImport(op);
            return;
        }
        setError(std::nullopt);
        runInBackground([builder = builder_, path, token = op->stop.get_token()] { return builder(path, token); },
                        [] { return BuildOutcome{{}, {}, false, message(ListeningImportError::invalid)}; },
                        [this, op](BuildOutcome outcome) {
                            // current is false once clear has run; a stale result is neither shown
                            // nor saved.
                            const bool current = operationID_ == op->id;
                            if (op->stop.stop_requested() || outcome.cancelled) {
                                // cancelled: no message
                            } else if (!outcome.report) {
                                if (current)
                                    setError(outcome.error);
                            } else if (current) {
                                // Saved before it is shown, so an imported report appears only
                                // once it is on disk; a failed save keeps the previous report.
                                if (const std::optional<ReportError> failed = save(outcome.bytes)) {
                                    setError(message(*failed));
                                } else {
                                    setReport(std::move(outcome.report));
                                    setHasSavedReport(true);
                                }
                            }
                            finishImport(op);
                        });
    });
}

void ListeningReportStore::finishImport(const std::shared_ptr<Operation>& op)
{
    // Only the current import turns off the importing state; a stale one must not end a later
    // import's state.
    if (operationID_ == op->id) {
        operationID_.reset();
        setImporting(false);
    }
    if (running_ == op)
        running_.reset();
    // exchange empties done before calling it, so it cannot run twice.
    if (auto done = std::exchange(op->done, {}))
        done();
    // The samples and the parser's buffers were freed on the worker, where the heap keeps them.
    platform::returnFreedMemorySoon();
}

void ListeningReportStore::cancelImport()
{
    if (running_)
        running_->stop.request_stop();
}

std::optional<int> ListeningReportStore::clear()
{
    // Any failure other than the file or its folder being absent returns errno and leaves all
    // state as it was.
    if (::unlink(QFile::encodeName(filePath()).constData()) != 0 && errno != ENOENT && errno != ENOTDIR)
        return errno;
    // A superseded import's result would be dropped anyway: let it stop early.
    if (running_)
        running_->stop.request_stop();
    operationID_.reset();
    // Dropping the load task makes applyRead ignore a read still in flight, though its waiters
    // still run.
    loadTask_.reset();
    setLoading(false);
    setImporting(false);
    setHasSavedReport(false);
    setReadFailed(false);
    setReport(std::nullopt);
    setError(std::nullopt);
    return std::nullopt;
}

void ListeningReportStore::dismissError() { setError(std::nullopt); }

std::optional<ReportError> ListeningReportStore::save(const QByteArray& bytes)
{
    // The same limit that read enforces, so whatever is saved can be read back.
    if (bytes.size() > fileLimit)
        return ReportError::tooLarge;
    // Health data: a private folder and file. No backup exclusion exists to mark here.
    if (!platform::ensureDirectory(directory_, 0700) || !platform::writeFileAtomically(filePath(), bytes, 0600))
        return ReportError::saveFailed;
    return std::nullopt;
}

ListeningReportStore::ReadResult ListeningReportStore::read(const QString& file)
{
    // O_NONBLOCK keeps opening a FIFO from blocking; fstat then refuses anything that is not a
    // regular file.
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return {errno == ENOENT || errno == ENOTDIR ? ReadKind::missing : ReadKind::failed, std::nullopt};
    struct stat st {};
    QByteArray bytes;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= fileLimit;
    if (ok) {
        // The size may change after the look: never read past the limit.
        bytes.resize(fileLimit + 1);
        qsizetype got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            // A read error ends in failure; zero bytes marks the end of the file.
            if (n <= 0) {
                ok = n == 0;
                break;
            }
            got += n;
        }
        ok = ok && got <= fileLimit;
        bytes.resize(got);
    }
    ::close(fd);
    if (!ok)
        return {ReadKind::failed, std::nullopt};
    std::optional<ListeningReport> report = ListeningReport::decode(bytes);
    // Well-formed JSON that breaks a value rule is treated as unreadable too.
    if (!report || !report->isValid())
        return {ReadKind::failed, std::nullopt};
    return {ReadKind::saved, std::move(report)};
}

QTimeZone ListeningReportStore::reportTimeZone()
{
    const QTimeZone system = QTimeZone::systemTimeZone();
    // The id must also rebuild a valid zone, because isValid rejects a saved report whose
    // identifier QTimeZone cannot load; otherwise UTC is used.
    if (system.isValid() && QTimeZone(system.id()).isValid())
        return system;
    return QTimeZone(QByteArrayLiteral("UTC"));
}

ListeningReportStore::BuildOutcome ListeningReportStore::buildFromExport(const QString& path, std::stop_token stop)
{
    BuildOutcome out;
    // A stop requested before the worker started skips the parse entirely.
    if (stop.stop_requested()) {
        out.cancelled = true;
        return out;
    }
    ImportResult imported = parseHealthExport(path, stop);
    if (imported.failure) {
        // A cancelled parse still carries a message, but importExport shows none for
        // cancellations.
        out.cancelled = imported.failure->kind == ImportFailure::Kind::cancelled;
        out.error = imported.failure->message();
        return out;
    }
    try {
        ListeningReport report = ListeningReport::build(std::move(imported.samples), reportTimeZone(),
                                                        Date::fromDateTime(QDateTime::currentDateTimeUtc()), stop);
        // A stop that arrived during the last steps of build is honoured before encoding.
        throwIfCancelled(stop);
        // Encoding happens here on the worker, so the UI thread only writes the bytes. A
        // non-finite number makes encode fail, which is reported as a save failure.
        std::optional<QByteArray> bytes = report.encode();
        if (!bytes) {
            out.error = message(ReportError::saveFailed);
            return out;
        }
        out.bytes = std::move(*bytes);
        out.report = std::move(report);
    } catch (ReportError e) {
        out.error = message(e);
    } catch (const Cancelled&) {
        out.cancelled = true;
    }
    return out;
}

}  // namespace listening
