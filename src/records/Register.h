#pragma once

namespace qx::records {
// Registers the office and administration record tabs with the main window.
void RegisterRecords();
}
