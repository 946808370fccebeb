#pragma once

#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <utility>
#include <vector>

namespace platformtest {

// A small /proc + /sys tree written for one case. A path ending in "/" is made as a folder.
inline std::string makeTree(const std::vector<std::pair<QString, QByteArray>>& entries)
{
    static int serial = 0;
    const QString root = testenv::scratchDir() + QStringLiteral("/tree-%1").arg(++serial);
    QDir().mkpath(root);
    for (const auto& [path, content] : entries) {
        const QString full = root + path;
        if (path.endsWith(QLatin1Char('/'))) {
            QDir().mkpath(full);
            continue;
        }
        QDir().mkpath(QFileInfo(full).path());
        QFile f(full);
        if (f.open(QIODevice::WriteOnly)) f.write(content);
    }
    return root.toStdString();
}

}  // namespace platformtest
