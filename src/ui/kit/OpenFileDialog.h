#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

class QFileDialog;
class QWidget;

namespace ui {

// Gives Qt's own file dialog the room its columns need (size, type and date read in full); a dialog
// the desktop draws itself is left alone.
void fitFileDialog(QFileDialog* dialog);

// Asks for one existing file without a nested event loop; `done` gets the picked location, or none
// when the user cancelled. Any kind of item may be picked: the reader refuses what is not a regular
// file. `nameFilters` as QFileDialog takes them; empty shows every file.
void openFileDialog(QWidget* parent, const QString& title, const QStringList& nameFilters,
                    std::function<void(std::optional<QUrl>)> done);

// Asks where to save a PDF, starting at `suggestedPath`, without a nested event loop; `done` gets the
// chosen path, or an empty one when the user cancelled.
void savePdfDialog(QWidget* parent, const QString& title, const QString& suggestedPath, std::function<void(QString)> done);

}  // namespace ui
