#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QWidget;

namespace ui {

// The system dialogs of the battery-log page, apart so tests can answer them.
class BatteryLogDialogs {
public:
    virtual ~BatteryLogDialogs() = default;

    struct Pick {
        std::optional<QUrl> location;   // none when cancelled
        std::optional<QString> failure;  // the chooser's own failure
    };
    // Asks for a log file; `done` gets the answer later, on the UI thread.
    virtual void chooseFile(QWidget* parent, std::function<void(Pick)> done) = 0;
    // Asks where to save a PDF; `done` gets the path ("" when cancelled).
    virtual void chooseSavePath(QWidget* parent, const QString& suggestedName, std::function<void(QString)> done) = 0;
    // The alert "无法保存 PDF 报告，请重试。" with its one button "确定".
    virtual void showExportFailed(QWidget* parent) = 0;
};

// The file dialogs and message box of Qt.
class SystemBatteryLogDialogs final : public BatteryLogDialogs {
public:
    void chooseFile(QWidget* parent, std::function<void(Pick)> done) override;
    void chooseSavePath(QWidget* parent, const QString& suggestedName, std::function<void(QString)> done) override;
    void showExportFailed(QWidget* parent) override;
};

}  // namespace ui
