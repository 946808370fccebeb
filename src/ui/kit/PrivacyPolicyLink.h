#pragma once

#include <QLocale>
#include <QWidget>

namespace ui {

class Navigator;

// The privacy page of the maker's site: "/en" is added for an English locale of any region.
QString privacyPolicyUrl(const QString& makerSiteOrigin, const QLocale& locale);

// "隐私政策" as a link; a click opens the page through the navigator.
class PrivacyPolicyLink : public QWidget {
    Q_OBJECT
public:
    PrivacyPolicyLink(Navigator& navigator, const QString& makerSiteOrigin, const QLocale& locale = QLocale(),
                      QWidget* parent = nullptr);
    QString url() const { return url_; }
    // What a click does; also the keyboard's activation.
    void activate();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Navigator& navigator_;
    QString url_;
};

}  // namespace ui
