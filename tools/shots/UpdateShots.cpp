// The update sheet with a finished check, as the dashboard shows it.
#include "UpdateShots.h"
#include "ShotFile.h"

#include "platform/Text.h"
#include "ui/Theme.h"
#include "ui/kit/Navigator.h"
#include "ui/update/DirectUpdateView.h"

#include <QApplication>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The update view takes a navigator; any link clicked here opens nothing.
struct NullNavigator : ui::Navigator {
    void openUrl(const QUrl&) override {}
};

// Lays the view out as a sheet: 24-pixel margins, at least 360 wide, the finished outcome and a
// right-aligned button, all sized to their content before the grab. The view and the button are
// children of sheet and go with it. The one static navigator serves both calls.
bool saveSheet(const update::UpdateResult& result, const QString& path)
{
    static NullNavigator navigator;
    QWidget sheet;
    sheet.setMinimumWidth(360);
    auto* layout = new QVBoxLayout(&sheet);
    layout->setContentsMargins(24, 24, 24, 24);
    update::UpdateViewOptions options;
    options.version = QStringLiteral("1.2.0");
    auto* view = new update::DirectUpdateView(true, navigator, options, &sheet);
    view->showOutcome(result);
    layout->addWidget(view);
    auto* done = new QPushButton(L("完成"), &sheet);
    layout->addWidget(done, 0, Qt::AlignRight);
    sheet.ensurePolished();
    sheet.adjustSize();
    QApplication::processEvents();
    return writeShot(sheet.grab(), path);
}

}  // namespace

bool saveUpdateShots(const QString& out)
{
    using R = update::UpdateResult;
    // An update found (1.3.0 against the view's 1.2.0) and a failed check.
    bool ok = saveSheet(R{R::available, QStringLiteral("1.3.0"), std::nullopt}, out + QStringLiteral("/update-sheet-available.png"));
    ok &= saveSheet(R{R::failed, {}, std::nullopt}, out + QStringLiteral("/update-sheet-failed.png"));
    return ok;
}
