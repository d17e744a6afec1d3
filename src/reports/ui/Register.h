#pragma once

namespace qx::reports {

// Registers the report configuration tab and the designer command with the
// shell, and gives every record and search window's print button its print
// menu; called once before the main window is built.
void RegisterReports();

} // namespace qx::reports
