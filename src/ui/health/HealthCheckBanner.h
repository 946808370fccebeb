#pragma once

#include <QAbstractButton>

namespace ui {

// The live tab's invitation to run the health check, drawn as a card; the whole card is a plain
// button (no button chrome) whose click the dashboard handles.
class HealthCheckBanner : public QAbstractButton {
    Q_OBJECT
public:
    explicit HealthCheckBanner(QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The second line as drawn at `width`: its font (shrunk to at most 0.8 of its size before the
    // text is cut) and its lines.
    struct Line {
        QFont font;
        QStringList lines;
    };
    Line secondLine(int width) const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double textWidth(int width) const;
};

}  // namespace ui
