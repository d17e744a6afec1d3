#pragma once

namespace qx::contracts {
// Registers the contract tab with the main window.
void RegisterContracts();
} // namespace qx::contracts
