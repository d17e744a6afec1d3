#pragma once
#include "ReportEngine.h"

#include <QList>
#include <QString>
#include <optional>

namespace qx {

inline constexpr const char16_t *kSecretReportMessage = u"此报表为加密报表，您暂时没有查看加密报表的权限！";
inline constexpr const char *kSecretReportAuthority = "S01M06A03";

// One entry of a print menu (a DicPrints row joined with its DicPrint row).
struct PrintMenuEntry {
    int PrintID = 0;
    int mniID = 0;
    QString mniCaption;
    QString mniHotKey;
    QString mniFr3Name;
    QString mniFr3Memo;
    bool mniSecret = false;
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
std::optional<ReportTemplate> LoadPrintTemplate(int PrintID, int mniID, bool checkSecret, bool *refused = nullptr);

} // namespace qx
