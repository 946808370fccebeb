#pragma once

#include "health/HealthReport.h"

#include <QImage>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace ui {

class HealthCheckingView;

// The waits of a check: each step pass, then the pause before the share picture is made.
struct HealthCheckTiming {
    int stepMs = 300;
    int shareDelayMs = 350;
};

// The one-click health check: a short stepped animation, then one fresh report with its score,
// advice and rows, and its share picture. It runs when first shown and again on "重新体检"; a new run
// or the page going away ends the running one without a trace.
class HealthReportPage : public QWidget {
    Q_OBJECT
public:
    using MakeReport = std::function<HealthReport()>;
    using RenderCard = std::function<QImage(const HealthReport&)>;
    // Asks where to save the picture, starting at `suggested`; empty when the user cancels.
    using ChooseSavePath = std::function<QString(QWidget* parent, const QString& suggested)>;

    explicit HealthReportPage(MakeReport makeReport, QWidget* parent = nullptr, HealthCheckTiming timing = {});

    void setRenderCard(RenderCard render) { renderCard_ = std::move(render); }
    void setChooseSavePath(ChooseSavePath choose) { chooseSavePath_ = std::move(choose); }

    const QStringList& steps() const { return steps_; }
    const std::optional<HealthReport>& report() const { return report_; }
    int checkingIndex() const { return checkingIndex_; }
    const QImage& shareImage() const { return shareImage_; }
    int checkID() const { return checkID_; }

    // "重新体检": starts a new run.
    void recheck();
    // "拷贝图片": the picture onto the clipboard.
    void copyShareImage();
    // "存储为图片…": asks for a path (Pictures at first) and writes a PNG there; false when nothing
    // was written.
    bool saveShareImage();

    // The view now shown: the checking view or the result.
    QWidget* body() const { return body_; }

signals:
    void checkingIndexChanged(int index);
    void reportShown();
    void shareImageChanged();

protected:
    void showEvent(QShowEvent*) override;

private:
    void runCheck();
    void pass(int run, int index);
    void finishSteps(int run);
    void setBody(QWidget* body);
    QWidget* makeResult(const HealthReport& report);
    void updateShareSlot();

    MakeReport makeReport_;
    RenderCard renderCard_;
    ChooseSavePath chooseSavePath_;
    HealthCheckTiming timing_;
    QStringList steps_;

    std::optional<HealthReport> report_;
    int checkingIndex_ = 0;
    QImage shareImage_;
    int checkID_ = 0;
    int run_ = 0;
    bool started_ = false;

    QVBoxLayout* column_ = nullptr;
    QPointer<QWidget> body_;
    QPointer<HealthCheckingView> checking_;
    QPointer<QBoxLayout> actions_;
    QPointer<QWidget> shareSlot_;
};

}  // namespace ui
