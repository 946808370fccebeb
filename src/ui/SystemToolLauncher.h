#pragma once

#include <QString>
#include <QStringList>

namespace ui {

// The desktop's own tools that stand in for the disk utility and the process viewer.
enum class SystemTool { diskTool, processViewer };

// Starts the first program of a fixed list that is found on PATH, with no arguments and no shell;
// nothing from settings or readings ever names the program. A missing program does nothing.
class SystemToolLauncher {
public:
    // The candidates of a tool, most preferred first.
    static const QStringList& candidates(SystemTool tool);
    // The absolute path of the first candidate on PATH; empty when none is installed.
    static QString find(SystemTool tool);
    // Starts it detached, its output discarded; false when nothing could be started.
    static bool open(SystemTool tool);
};

}  // namespace ui
