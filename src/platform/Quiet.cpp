#include "platform/Quiet.h"

#include <QtGlobal>

namespace platform {

namespace {
void dropMessage(QtMsgType, const QMessageLogContext&, const QString&) {}
}  // namespace

void installQuietMessageHandler() { qInstallMessageHandler(dropMessage); }

}  // namespace platform
