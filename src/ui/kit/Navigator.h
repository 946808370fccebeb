#pragma once

#include <QUrl>

namespace ui {

// Where the views send the user elsewhere. The real one opens the default browser; tests record.
class Navigator {
public:
    virtual ~Navigator() = default;
    virtual void openUrl(const QUrl& url) = 0;
};

// Opens web addresses in the desktop's default browser (no shell is involved).
class DesktopNavigator : public Navigator {
public:
    void openUrl(const QUrl& url) override;
};

}  // namespace ui
