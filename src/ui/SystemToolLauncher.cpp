#include "ui/SystemToolLauncher.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace ui {

const QStringList& SystemToolLauncher::candidates(SystemTool tool)
{
    static const QStringList disk{QStringLiteral("gnome-disks"), QStringLiteral("partitionmanager")};
    static const QStringList processes{QStringLiteral("gnome-system-monitor"), QStringLiteral("plasma-systemmonitor"),
                                       QStringLiteral("ksysguard"), QStringLiteral("xfce4-taskmanager"),
                                       QStringLiteral("mate-system-monitor")};
    return tool == SystemTool::diskTool ? disk : processes;
}

QString SystemToolLauncher::find(SystemTool tool)
{
    // Only absolute PATH entries count: a relative one ("." or empty) would let the working folder
    // choose the program.
    const QStringList folders = QString::fromLocal8Bit(qgetenv("PATH")).split(u':', Qt::SkipEmptyParts);
    for (const QString& name : candidates(tool)) {
        for (const QString& folder : folders) {
            if (!QDir::isAbsolutePath(folder)) continue;
            QFileInfo file(QDir(folder).filePath(name));
            if (file.isFile() && file.isExecutable()) return file.absoluteFilePath();
        }
    }
    return {};
}

bool SystemToolLauncher::open(SystemTool tool)
{
    QString program = find(tool);
    if (program.isEmpty()) return false;
    QProcess process;
    process.setProgram(program);
    process.setArguments({});
    process.setWorkingDirectory(QDir::homePath());
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return process.startDetached();
}

}  // namespace ui
