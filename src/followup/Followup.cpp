/*
 * Two helpers for the follow-up registers: a client/supplier picker that writes the chosen name
 * into a form field, and OwnRecords, which fills a RecordSpec for a table whose columns follow one
 * prefix.
 */
#include "Followup.h"
#include "core/Session.h"

#include "masterdata/ChooseFrm.h"

#include <QAction>

namespace qx::followup {

QAction *AttachPartnerPicker(ui::RecordWindow *window, const QString &field)
{
    return masterdata::AttachPicker(window, field, [] { return masterdata::TfrmChooseClientOrSupplier::instance(); },
                        [window, field](const QVariantMap &v) {
                            // A pick made while the window is only browsing writes nothing.
                            if (window->isEditing())
                                window->data()->setField(field, v.value(QStringLiteral("ClientName")));
                        });
}

void OwnRecords(ui::RecordSpec &r, const QString &table, const QString &prefix, const QString &numberField, int numberRule,
                const QString &order)
{
    r.table = table;
    // E.g. table "TCheck", prefix "Pj" and order "PjDate desc, PjID desc" give "select * from
    // TCheck where PjMaker = ? order by PjDate desc, PjID desc".
    r.listSql = QStringLiteral("select * from %1 where %2Maker = ? order by %3").arg(table, prefix, order);
    // Evaluated at each load, so the list follows whoever is the current operator then.
    r.listParams = [] { return QVariantList{session().CurrentOperatorName}; };
    r.numberField = numberField;
    r.numberRule = numberRule;
    r.dateField = prefix + QStringLiteral("Date");
    r.makerField = prefix + QStringLiteral("Maker");
    r.auditorField = prefix + QStringLiteral("Auditor");
    r.auditDateField = prefix + QStringLiteral("AuditDate");
    r.gridName = QStringLiteral("dbgrdh") + table;
}

} // namespace qx::followup
