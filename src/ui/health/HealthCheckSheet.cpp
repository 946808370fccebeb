/*
 * Sets up a dialog that is passed in as the health-check sheet. It gets a black background and a
 * navigation bar with a centred title and a done button, and a HealthReportPage fills the
 * remaining height. The page is returned so the caller can connect to it.
 */
#include "ui/health/HealthCheckSheet.h"

#include "platform/Text.h"
#include "ui/Theme.h"
#include "ui/kit/TextLabel.h"

#include <QDialog>
#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

HealthReportPage* fillHealthCheckSheet(QDialog* sheet, HealthReportPage::MakeReport makeReport,
                                       HealthCheckTiming timing)
{
    sheet->setMinimumSize(520, 640);
    sheet->setWindowTitle(L("一键体检"));
    sheet->setAutoFillBackground(true);
    QPalette pal = sheet->palette();
    pal.setColor(QPalette::Window, Qt::black);
    sheet->setPalette(pal);

    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The navigation bar: the title centred, "完成" in the confirmation place.
    auto* bar = new QWidget(sheet);
    auto* grid = new QGridLayout(bar);
    grid->setContentsMargins(12, 8, 12, 8);
    auto* title = new TextLabel(L("一键体检"), TextStyle::headline, bar);
    // The title spans all three grid columns, so it stays centred whatever the done button's
    // width. The button overlaps it in column 2.
    grid->addWidget(title, 0, 0, 1, 3, Qt::AlignCenter);
    auto* done = new QPushButton(L("完成"), bar);
    done->setObjectName(QStringLiteral("done"));
    done->setFont(textFont(TextStyle::body, QFont::DemiBold));
    done->setCursor(Qt::PointingHandCursor);
    done->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; color: %1; padding: 4px 8px; }")
                            .arg(color(Palette::green).name()));
    grid->addWidget(done, 0, 2, Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(bar);

    auto* page = new HealthReportPage(std::move(makeReport), sheet, timing);
    layout->addWidget(page, 1);
    // Done only accepts the dialog; the page is not told.
    QObject::connect(done, &QPushButton::clicked, sheet, &QDialog::accept);
    return page;
}

}  // namespace ui
