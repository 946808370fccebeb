#include "ui/kit/OpenFileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>

namespace ui {

void fitFileDialog(QFileDialog* dialog)
{
    dialog->resize(dialog->size().expandedTo(QSize(780, 480)));
    auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!view) return;
    QHeaderView* header = view->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column) header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

void openFileDialog(QWidget* parent, const QString& title, const QStringList& nameFilters,
                    std::function<void(std::optional<QUrl>)> done)
{
    auto* dialog = new QFileDialog(parent, title, QDir::homePath());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    if (!nameFilters.isEmpty()) dialog->setNameFilters(nameFilters);
    fitFileDialog(dialog);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done](int result) {
        const QList<QUrl> picked = dialog->selectedUrls();
        done(result == QDialog::Accepted && !picked.isEmpty() ? std::optional<QUrl>(picked.first()) : std::nullopt);
    });
    dialog->open();
}

void savePdfDialog(QWidget* parent, const QString& title, const QString& suggestedPath, std::function<void(QString)> done)
{
    auto* dialog = new QFileDialog(parent, title, suggestedPath);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilter(QStringLiteral("PDF (*.pdf)"));
    dialog->setDefaultSuffix(QStringLiteral("pdf"));
    fitFileDialog(dialog);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done](int result) {
        const QStringList files = dialog->selectedFiles();
        done(result == QDialog::Accepted && !files.isEmpty() ? files.first() : QString());
    });
    dialog->open();
}

}  // namespace ui
