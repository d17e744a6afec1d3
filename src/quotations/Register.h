#pragma once

namespace qx::quotations {
// Registers the quote tab and the quotation pickers with the main window.
void RegisterQuotations();
} // namespace qx::quotations
