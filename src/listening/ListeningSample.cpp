/*
 * Turns an import error or failure into the sentence shown to the user: a cancelled import gives
 * empty text, and a file failure gives the platform's text for its saved error number.
 */
#include "listening/ListeningSample.h"

#include "platform/PickedFile.h"
#include "platform/Text.h"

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
    // Only a value outside the enumerators reaches here; it shows nothing.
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
        return platform::fileErrorText(fileErrno);
    }
    return {};
}

}  // namespace listening
