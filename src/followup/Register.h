#pragma once

namespace qx::followup {
// Registers the follow-up tabs (registers, contact letters) with the main window.
void RegisterFollowup();
} // namespace qx::followup
