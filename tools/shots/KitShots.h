#pragma once

#include <QString>

// kit.png and the chart pictures.
bool saveKitShots(const QString& out);
