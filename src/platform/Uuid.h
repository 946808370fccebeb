#pragma once

#include <QString>
#include <QUuid>
#include <optional>

namespace platform {

// Identifiers are written as upper-case UUID text without braces.
inline QString uuidText(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }
inline QUuid newUuid() { return QUuid::createUuid(); }
// Accepts the text form in either case; anything else is absent.
inline std::optional<QUuid> uuidFromText(const QString& text)
{
    QUuid id = QUuid::fromString(text);
    if (id.isNull() || text.size() != 36) return std::nullopt;
    return id;
}

}  // namespace platform
