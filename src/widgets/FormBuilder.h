#pragma once
#include "RecordWindow.h"

class QTabWidget;

namespace qx::ui {

class FieldBinder;

struct FormOptions {
    int columns = 3;
    int gridId = -1;          // captions of fields without one
    QString mainPage = QStringLiteral("基本信息");
    QString table;            // distinct-value boxes read this table
    QStringList locked;       // never editable (number, maker, auditor …)
    bool namesByKind = false; // "chk…"/"cbb…" for check and drop-down boxes, else "edt…"
    QString numberFormat;     // format of number boxes that name none
    int memoMaxHeight = 0;    // 0: no limit
    QString asideField;       // a note pane down the right edge of the main page, widening with it
};

// The editor of one field, named for tests and bound by the caller.
QWidget *MakeFieldEditor(const FieldSpec &f, const FormOptions &o);

// Labelled editors for the fields on the tab pages they name (the main
// page for none), laid out in form columns, bound to the binder. Captions
// not given come from the grid layout, read in one query.
void BuildForm(QTabWidget *pages, FieldBinder *binder, const QList<FieldSpec> &fields, const FormOptions &o);

} // namespace qx::ui
