#pragma once

namespace qx::admin {

// Registers the operator editor tab and the password and log dialogs.
void RegisterAdmin();

} // namespace qx::admin
