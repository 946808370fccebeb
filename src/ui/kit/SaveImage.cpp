#include "ui/kit/SaveImage.h"

#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QMessageBox>
#include <QSaveFile>
#include <QStandardPaths>

namespace ui {

bool saveImageAs(QWidget* parent, const QImage& image, const QString& suggestedName, const ChooseImagePath& choose)
{
    if (image.isNull() || !choose) return false;
    QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
    const QString path = choose(parent, QDir(folder).filePath(suggestedName));
    if (path.isEmpty()) return false;

    QSaveFile file(path);
    QString error;
    if (file.open(QIODevice::WriteOnly)) {
        QImageWriter writer(&file, "png");
        if (writer.write(image) && file.commit()) return true;
        error = writer.error() != QImageWriter::UnknownError ? writer.errorString() : file.errorString();
        file.cancelWriting();
    } else {
        error = file.errorString();
    }
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("存储为图片…"),
                                QStringLiteral("图片没有存好：") + error, QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    return false;
}

}  // namespace ui
