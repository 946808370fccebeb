#pragma once

#include <QWidget>
#include <optional>

namespace ui {

class TextLabel;

// A large number (shown as given) with an optional caption below it.
class BigValue : public QWidget {
    Q_OBJECT
public:
    explicit BigValue(const QString& value, std::optional<QString> caption = std::nullopt, QWidget* parent = nullptr);

    void setValue(const QString& value);
    void setCaption(std::optional<QString> caption);
    QString value() const;
    std::optional<QString> caption() const;

private:
    TextLabel* value_;
    TextLabel* caption_;
};

}  // namespace ui
