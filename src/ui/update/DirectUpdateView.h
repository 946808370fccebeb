#pragma once

#include "ui/update/UpdateCheck.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace ui {
class Navigator;
class TextLabel;
}

namespace update {

// What the update view shows, from its state alone.
struct UpdateViewModel {
    bool showsVersion = false;  // the "当前版本" row
    QString version;
    bool buttonEnabled = true;
    bool showsProgress = false;
    QString outcome;           // empty: no outcome line
    bool outcomeIsLink = false;

    bool operator==(const UpdateViewModel&) const = default;
};
UpdateViewModel updateViewModel(bool checkOnOpen, const QString& version, bool loading,
                                const std::optional<UpdateResult>& result);

// This program's version and build as the build sets them; "0" when it sets none.
QString programVersion();
QString programBuild();

struct UpdateViewOptions {
    ManifestFetcher::Options fetch;
    QString manifestUrl = manifestURL();
    QString downloadPageUrl = downloadPageURL();
    QString version = programVersion();
    QString build = programBuild();
    SystemAtLeast systemAtLeast = alwaysSatisfied;
};

// The update check and its outcome line. With checkOnOpen the current version is shown and a check
// starts when the view first comes on screen. Any check ends with the view; its outcome is dropped.
class DirectUpdateView : public QWidget {
    Q_OBJECT
public:
    using Options = UpdateViewOptions;

    DirectUpdateView(bool checkOnOpen, ui::Navigator& navigator, Options options = {}, QWidget* parent = nullptr);

    void checkForUpdate();
    // Shows an outcome as if a check had ended with it; for pictures of the view.
    void showOutcome(const UpdateResult& result);
    bool loading() const { return loading_; }
    const std::optional<UpdateResult>& result() const { return result_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    bool checkOnOpen_;
    ui::Navigator& navigator_;
    Options options_;
    bool loading_ = false;
    bool checkedOnOpen_ = false;
    std::optional<UpdateResult> result_;
    QPointer<ManifestFetcher> fetcher_;

    QWidget* versionRow_;
    ui::TextLabel* versionValue_;
    QPushButton* button_;
    QProgressBar* progress_;
    ui::TextLabel* outcomeText_;
    QPushButton* outcomeLink_;
};

}  // namespace update
