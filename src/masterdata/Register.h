#pragma once

namespace qx::masterdata {

// Registers the master-data module tabs, pickers and menu commands with the
// shell; called once before the main window is built.
void RegisterMasterData();

} // namespace qx::masterdata
