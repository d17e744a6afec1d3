#pragma once

namespace qx::admin {

// Registers the operator editor and grid style tabs, the password, log
// and skin dialogs.
void RegisterAdmin();

} // namespace qx::admin
