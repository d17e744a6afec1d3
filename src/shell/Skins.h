#pragma once
#include <QString>

namespace qx::shell {

// Applies a visual style named in Skins to the whole program at once:
// "system" (the desktop's own style), "fusion", "fusion-dark". An unknown
// name leaves the current style and returns false.
bool ApplySkin(const QString &name);
// The style applied last ("system" before any).
QString CurrentSkin();

} // namespace qx::shell
