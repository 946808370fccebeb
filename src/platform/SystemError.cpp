#include "platform/SystemError.h"

#include "platform/Text.h"
#include "platform/Xdg.h"

#include <cerrno>

namespace platform {

QString systemErrorText(int errnum)
{
    switch (errnum) {
    case ENOENT: return L("文件夹不存在");
    case EACCES: return L("没有写入这个位置的权限");
    case EPERM: return L("系统不允许这项操作");
    case EROFS: return L("这个位置是只读的");
    case ENOSPC: return L("磁盘空间不足");
    case EDQUOT: return L("超出了磁盘配额");
    case EFBIG: return L("文件太大");
    case EISDIR: return L("同名的文件夹已存在");
    case ENOTDIR: return L("路径中有一项不是文件夹");
    case ENAMETOOLONG: return L("文件名太长");
    case ELOOP: return L("路径中的符号链接太多");
    case EEXIST: return L("文件已存在");
    case EBUSY: return L("设备或资源正忙");
    case ETXTBSY: return L("文件正在被使用");
    case EMFILE:
    case ENFILE: return L("同时打开的文件太多");
    case ENOMEM: return L("内存不足");
    case EIO: return L("读写设备时出错");
    case ENXIO:
    case ENODEV: return L("设备不存在");
    case EINTR: return L("操作被中断");
    case EINVAL: return L("文件名或位置无效");
    case ESTALE: return L("网络文件已失效");
    case ETIMEDOUT: return L("操作超时");
    case plantedLinkError: return L("这是其他用户在共享文件夹中放置的符号链接，为安全起见没有写入");
    default: return L("系统错误（错误号 %1）").arg(errnum);
    }
}

}  // namespace platform
