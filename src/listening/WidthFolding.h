#pragma once
#include <QString>

namespace listening {

// Full-width and half-width forms replaced by their ordinary characters ("ＡｉｒＰｏｄｓ" → "AirPods").
QString foldWidth(const QString& text);

}  // namespace listening
