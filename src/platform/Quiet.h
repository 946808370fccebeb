#pragma once

namespace platform {

// The program prints nothing: every Qt message is dropped.
void installQuietMessageHandler();

}  // namespace platform
