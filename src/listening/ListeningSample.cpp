#include "listening/ListeningSample.h"

#include "platform/Text.h"

#include <cerrno>

namespace listening {

QString message(ListeningImportError error)
{
    switch (error) {
    case ListeningImportError::invalid:
        return L("无法读取健康导出文件。请重新从「健康」导出 ZIP，或选择其中的 XML。");
    case ListeningImportError::tooLarge:
        return L("这份健康导出文件超过了可处理的大小。");
    case ListeningImportError::unsupportedArchive:
        return L("无法读取这个 ZIP。请解压后选择健康数据 XML 文件。");
    }
    return {};
}

QString ImportFailure::message() const
{
    switch (kind) {
    case Kind::import:
        return listening::message(error);
    case Kind::cancelled:
        return {};
    case Kind::file:
        return fileErrorText(fileErrno);
    }
    return {};
}

QString fileErrorText(int err)
{
    switch (err) {
    case ENOENT:
        return L("文件不存在。");
    case EACCES:
    case EPERM:
        return L("没有权限读取该文件。");
    case EIO:
        return L("读取文件时出错。");
    case EISDIR:
        return L("所选项目是文件夹，不是文件。");
    case ENOMEM:
        return L("内存不足，无法读取该文件。");
    case ESTALE:
    case ENODEV:
    case ENXIO:
        return L("文件所在的存储设备已不可用。");
    default:
        return L("无法读取该文件（错误 %1）。").arg(err);
    }
}

}  // namespace listening
