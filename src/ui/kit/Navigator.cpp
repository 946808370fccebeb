#include "ui/kit/Navigator.h"

#include <QDesktopServices>

namespace ui {

void DesktopNavigator::openUrl(const QUrl& url)
{
    // Only web pages: a file or another scheme would start a program of the user's choosing.
    if (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")) QDesktopServices::openUrl(url);
}

}  // namespace ui
