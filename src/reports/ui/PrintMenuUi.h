#pragma once
#include "ReportPreview.h"

#include <QObject>
#include <functional>

class QMenu;

namespace qx {

// Handler of one generated print-menu entry; knows its menu's PrintID and
// takes the entry number from the entry's name ("mni" + mniID).
class TMPonChick : public QObject {
    Q_OBJECT
public:
    TMPonChick(int PrintID, QObject *parent) : QObject(parent), PrintID(PrintID) {}
    const int PrintID;
public slots:
    void onClick();
};

// Fills the menu with the entries of print menu PrintID, in mniID order.
void BuildPrintMenu(int PrintID, QMenu *menu);

// Runs an entry with the datasets of the open windows and shows it in a
// preview window (returned; it deletes itself when closed). A refused
// confidential report or a failing template shows its message and returns
// nullptr. The test run of the configuration window skips the check.
TfrmReportPreview *RunReport(int PrintID, int mniID, QWidget *parent = nullptr, bool checkSecret = true);

// The error shown when a report reads datasets no open window offers:
// names them and says which window to open first.
QString DatasetsClosedMessage(int PrintID, const QStringList &datasets);

// How the report windows show a message: (title, text). By default a
// message box; tests replace it.
using ReportMessageHandler = std::function<void(const QString &title, const QString &text)>;
void SetReportMessageHandler(ReportMessageHandler handler);

} // namespace qx
