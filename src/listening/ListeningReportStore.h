#pragma once
#include "listening/ListeningReport.h"
#include "listening/ReportError.h"

#include <QObject>
#include <QTimeZone>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace listening {

// The model behind the listening tab: reads the saved report when first asked, imports a Health export
// the user picked (parse, build, encode on a worker), saves it as "report.json", and clears it. Lives on
// the UI thread; work done elsewhere comes back only while the store lives and only when it still belongs
// to the current read or import. An unreadable saved report is never overwritten.
class ListeningReportStore : public QObject {
    Q_OBJECT
public:
    enum class ReadKind { saved, missing, failed };
    struct ReadResult {
        ReadKind kind = ReadKind::missing;
        std::optional<ListeningReport> report;
    };
    // What the import worker hands back: the report and its file form, or why there is none.
    struct BuildOutcome {
        std::optional<ListeningReport> report;
        QByteArray bytes;
        bool cancelled = false;
        QString error;  // the user-facing sentence
    };
    using Builder = std::function<BuildOutcome(const QString& path, std::stop_token stop)>;

    static constexpr qint64 fileLimit = 16777216;

    // `directory` empty: "Kestrova/Listening" in the program's data folder.
    explicit ListeningReportStore(const QString& directory = {}, QObject* parent = nullptr);
    ~ListeningReportStore() override;

    const std::optional<ListeningReport>& report() const { return report_; }
    bool isImporting() const { return isImporting_; }
    bool isLoading() const { return isLoading_; }
    bool hasSavedReport() const { return hasSavedReport_; }
    const std::optional<QString>& error() const { return error_; }
    bool readFailed() const { return readFailed_; }
    const std::optional<QUuid>& operationID() const { return operationID_; }
    QString directory() const { return directory_; }
    QString filePath() const;

    // Reads "report.json" once (concurrent callers share the read); `done` runs when the state is updated,
    // at once when nothing is left to read.
    void load(std::function<void()> done = {});
    // Imports, saves and shows a report; failures end up in error(). Ignored while an import runs.
    void importExport(const QString& path, std::function<void()> done = {});
    // Stops the running import as if its caller went away: no message, the state as before.
    void cancelImport();
    // Deletes the saved report and resets the state; the system's error number when it could not.
    std::optional<int> clear();
    void dismissError();
    std::optional<ReportError> save(const QByteArray& bytes);

    static ReadResult read(const QString& file);
    static BuildOutcome buildFromExport(const QString& path, std::stop_token stop);
    // The system's time zone, or UTC when its name would not be known again on reading.
    static QTimeZone reportTimeZone();

    // Tests put a slow or failing worker here.
    void setBuilder(Builder builder) { builder_ = std::move(builder); }

protected:
    bool event(QEvent* e) override;

signals:
    void reportChanged();
    void importingChanged();
    void loadingChanged();
    void savedReportChanged();
    void errorChanged();
    void readFailedChanged();

private:
    struct LoadTask;
    struct Operation;
    struct Mailbox;

    void setImporting(bool v);
    void setLoading(bool v);
    void setHasSavedReport(bool v);
    void setError(std::optional<QString> v);
    void setReadFailed(bool v);
    void setReport(std::optional<ListeningReport> r);
    void applyRead(const std::shared_ptr<LoadTask>& task, ReadResult result);
    void continueImport(const std::shared_ptr<Operation>& op);
    void finishImport(const std::shared_ptr<Operation>& op);
    // Runs `work` on a pool thread and hands its result to `then` on this store's thread, unless the
    // store is gone; a job that throws hands over `failure()` instead.
    template <typename Work, typename Failure, typename Then> void runInBackground(Work work, Failure failure, Then then);

    QString directory_;
    std::optional<ListeningReport> report_;
    bool isImporting_ = false;
    bool isLoading_ = true;
    bool hasSavedReport_ = false;
    std::optional<QString> error_;
    bool readFailed_ = false;
    std::optional<QUuid> operationID_;
    std::shared_ptr<LoadTask> loadTask_;
    std::shared_ptr<Operation> running_;
    std::shared_ptr<Mailbox> mailbox_;
    Builder builder_;
};

}  // namespace listening
