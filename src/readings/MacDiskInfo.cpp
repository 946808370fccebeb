#include "readings/MacDiskInfo.h"

#include <QDir>
#include <QFileInfo>

namespace disks {

std::string homeFolder()
{
    QString home = QDir::homePath();
    QString real = QFileInfo(home).canonicalFilePath();
    return (real.isEmpty() ? home : real).toStdString();
}

}  // namespace disks

const MacDiskInfo& MacDiskInfo::current()
{
    static const MacDiskInfo info = read(platform::SysFs::system(), disks::homeFolder());
    return info;
}
