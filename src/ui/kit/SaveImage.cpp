#include "ui/kit/SaveImage.h"

#include "platform/SystemError.h"
#include "platform/Xdg.h"
#include "ui/kit/Confirmation.h"
#include "ui/kit/OpenFileDialog.h"

#include <QBuffer>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QImageWriter>
#include <QStandardPaths>
#include <cerrno>

namespace ui {

QString chooseImageSavePath(QWidget* parent, const QString& suggested)
{
    QFileDialog dialog(parent, QStringLiteral("存储为图片…"), suggested, QStringLiteral("PNG 图片 (*.png)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("png"));
    dialog.selectFile(suggested);
    fitFileDialog(&dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

bool saveImageAs(QWidget* parent, const QImage& image, const QString& suggestedName, const ChooseImagePath& choose)
{
    if (image.isNull() || !choose) return false;
    QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
    const QString path = choose(parent, QDir(folder).filePath(suggestedName));
    if (path.isEmpty()) return false;

    QByteArray png;
    QBuffer buffer(&png);
    QString error;
    if (!buffer.open(QIODevice::WriteOnly) || !QImageWriter(&buffer, "png").write(image)) {
        error = QStringLiteral("无法生成 PNG 图片");
    } else {
        if (platform::writeChosenFileAtomically(path, png)) return true;
        error = platform::systemErrorText(errno);
    }
    alert(parent, QStringLiteral("存储为图片…"), QStringLiteral("图片没有存好：") + error, QStringLiteral("好"), {});
    return false;
}

}  // namespace ui
