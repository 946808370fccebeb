#pragma once

#include <QString>

namespace platform {

// Why a file operation failed, as a short Chinese sentence for an alert, whatever the process's
// locale: the C library's own messages are English under C and absent without generated locales.
QString systemErrorText(int errnum);

}  // namespace platform
