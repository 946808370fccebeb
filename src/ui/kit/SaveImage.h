#pragma once

#include <QString>
#include <functional>

class QImage;
class QWidget;

namespace ui {

using ChooseImagePath = std::function<QString(QWidget* parent, const QString& suggested)>;

// The save dialog for a PNG, in a nested loop (saveImageAs waits for its answer); empty when cancelled.
QString chooseImageSavePath(QWidget* parent, const QString& suggested);

// "存储为图片…": asks where (starting in the pictures folder, else home, with `suggestedName`), writes the
// PNG all or nothing, and says so over `parent` when it could not. True once the file is written.
bool saveImageAs(QWidget* parent, const QImage& image, const QString& suggestedName, const ChooseImagePath& choose);

}  // namespace ui
