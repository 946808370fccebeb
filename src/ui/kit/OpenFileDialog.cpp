#include "ui/kit/OpenFileDialog.h"

#include <QDir>
#include <QFileDialog>

namespace ui {

void openFileDialog(QWidget* parent, const QString& title, const QStringList& nameFilters,
                    std::function<void(std::optional<QUrl>)> done)
{
    auto* dialog = new QFileDialog(parent, title, QDir::homePath());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    if (!nameFilters.isEmpty()) dialog->setNameFilters(nameFilters);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done](int result) {
        const QList<QUrl> picked = dialog->selectedUrls();
        done(result == QDialog::Accepted && !picked.isEmpty() ? std::optional<QUrl>(picked.first()) : std::nullopt);
    });
    dialog->open();
}

}  // namespace ui
