#pragma once
#include "ReportEngine.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace qx {

inline constexpr const char16_t *kSecretReportMessage = u"此报表为加密报表，您暂时没有查看加密报表的权限！";
inline constexpr const char *kSecretReportAuthority = "S01M06A03";

// What an entry prints of its window's records (DicPrints.mniScope): the
// whole list, the current record (a document, a register's own form), or
// the records selected in the list (cheques, labels: a sheet each).
enum class PrintScope { List = 0, Record = 1, Selection = 2 };
PrintScope PrintScopeOf(const QVariant &stored); // unknown values: List

// One entry of a print menu (a DicPrints row joined with its DicPrint row).
struct PrintMenuEntry {
    int PrintID = 0;
    int mniID = 0;
    QString mniCaption;
    QString mniHotKey;
    QString mniFr3Name;
    QString mniFr3Memo;
    bool mniSecret = false;
    PrintScope mniScope = PrintScope::List;
    int HotKey = 0; // nonzero: hot keys are assigned automatically

    QString objectName() const { return QStringLiteral("mni") + QString::number(mniID); }
};

// The entries of a print menu in mniID order.
QList<PrintMenuEntry> PrintMenuEntries(int PrintID);

// Menu texts in entry order: caption, plus " &" and the hot key when there
// is one. With automatic hot keys, entries without one get the next free
// digit or letter.
QStringList PrintMenuTexts(const QList<PrintMenuEntry> &entries);

// Reads an entry's template. With checkSecret, a confidential entry is
// refused (nullopt, *refused = true) for an operator without S01M06A03
// (silent check). A missing entry or an unreadable template throws.
// *scope, when given, receives what the entry prints.
std::optional<ReportTemplate> LoadPrintTemplate(int PrintID, int mniID, bool checkSecret, bool *refused = nullptr,
                                                PrintScope *scope = nullptr);

// The datasets a run of an entry reads: the window's record lists (the
// menu's datasets no other follows) narrowed to the current or the selected
// records as the entry's scope says; lines follow the record printed. Lives
// as long as the run; the lists' positions are put back when it goes.
class ScopedDatasets {
public:
    ScopedDatasets(int PrintID, PrintScope scope, DatasetLookup base);
    ~ScopedDatasets();
    ScopedDatasets(const ScopedDatasets &) = delete;
    ScopedDatasets &operator=(const ScopedDatasets &) = delete;
    DatasetLookup lookup();
    // True when the entry prints records and the list has none to print.
    bool nothingToPrint(const QString &name);

private:
    ReportDataset *find(const QString &name);
    PrintScope m_scope;
    DatasetLookup m_base;
    QStringList m_lists;
    std::vector<std::pair<QString, std::unique_ptr<ReportDataset>>> m_narrowed;
    std::vector<std::pair<ReportDataset *, int>> m_positions;
};

} // namespace qx
