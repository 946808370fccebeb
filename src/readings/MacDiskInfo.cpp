/*
 * Supplies the one-time disk read with the resolved home folder and a statx-based encryption
 * probe.
 */
#include "readings/MacDiskInfo.h"

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>

namespace disks {

std::string homeFolder()
{
    QString home = QDir::homePath();
    QString real = QFileInfo(home).canonicalFilePath();
    // Falls back on the unresolved path when canonicalFilePath returns empty.
    return (real.isEmpty() ? home : real).toStdString();
}

std::optional<bool> isFolderEncrypted(const std::string& folder)
{
    struct statx st {};
    if (::statx(AT_FDCWD, folder.c_str(), AT_NO_AUTOMOUNT, STATX_TYPE, &st) != 0) return std::nullopt;
    // A clear mask bit means the file system does not report the attribute, so the answer is
    // unknown rather than false.
    if (!(st.stx_attributes_mask & STATX_ATTR_ENCRYPTED)) return std::nullopt;
    return (st.stx_attributes & STATX_ATTR_ENCRYPTED) != 0;
}

}  // namespace disks

const MacDiskInfo& MacDiskInfo::current()
{
    static const MacDiskInfo info = read(platform::SysFs::system(), disks::homeFolder(), disks::isFolderEncrypted);
    return info;
}
