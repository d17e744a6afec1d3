#pragma once
// What the follow-up registers share: their tabs (a register and its search
// open each other), drop-down pickers on form fields, side-bar entries.
#include "masterdata/ChooseFrm.h"
#include "shell/ModuleTabs.h"
#include "widgets/FieldBinding.h"
#include "widgets/RecordWindow.h"

#include <QString>
#include <QVariantMap>
#include <functional>

class QAction;

namespace qx::masterdata {
class PickerPanel;
}

namespace qx::followup {

inline QString s(const char16_t *text) { return QString::fromUtf16(text); }

using shell::FindTab;
using shell::RememberTab;
using shell::ShowTab;
using shell::ShowTabOf;

using ui::PickListEntry;

using masterdata::AttachPicker;
using masterdata::OpenPicker;
// The shared client/supplier picker writing the picked name into `field`.
QAction *AttachPartnerPicker(ui::RecordWindow *window, const QString &field);

using ui::ClockNow;

// A register listing the operator's own records, newest by `order`; its
// columns follow the prefix (<p>Date, <p>Maker, <p>Auditor, <p>AuditDate)
// and its list grid is named after the table.
void OwnRecords(ui::RecordSpec &r, const QString &table, const QString &prefix, const QString &numberField, int numberRule,
                const QString &order);

} // namespace qx::followup
