#include "Followup.h"

#include "masterdata/ChooseFrm.h"

#include <QAction>

namespace qx::followup {

QAction *AttachPartnerPicker(ui::RecordWindow *window, const QString &field)
{
    return masterdata::AttachPicker(window, field, [] { return masterdata::TfrmChooseClientOrSupplier::instance(); },
                        [window, field](const QVariantMap &v) {
                            if (window->isEditing())
                                window->data()->setField(field, v.value(QStringLiteral("ClientName")));
                        });
}

} // namespace qx::followup
