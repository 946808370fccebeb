#include "platform/Quiet.h"

#include <QString>
#include <QtGlobal>
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

std::atomic<const char*> g_explanation{nullptr};

void dropMessage(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtFatalMsg) return;
    if (const char* line = g_explanation.load()) {
        std::fprintf(stderr, "%s\n", line);
        std::_Exit(1);
    }
    // Qt's own text may run over several lines; the reason is kept whole on one.
    QString line = message.simplified();
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}

}  // namespace

void installQuietMessageHandler() { qInstallMessageHandler(dropMessage); }

void setFatalExplanation(const char* line) { g_explanation.store(line); }

}  // namespace platform
