#pragma once

#include "iphone/link/IPhoneReport.h"

#include <QString>

// A report with every value read, as a phone on the cable would give it.
iphone::IPhoneReport sampleIPhoneReport();
// Pictures of the wired iPhone check: the report, its share picture and the archive window's states.
bool saveIPhoneShots(const QString& out);
