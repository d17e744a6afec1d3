#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <utility>

class QSqlQuery;

namespace qx {

// Values of a pick list (DicOther) for a drop-down box: an empty item
// first, so the operator can clear the field, then the list in stored order.
QStringList PickListItems(const QString &otherType);
// Enabled operators (not roles), for operator boxes, with an empty item first.
QStringList OperatorItems();
// Distinct values already used in a column (no empty first item).
QStringList DistinctValues(const QString &table, const QString &field);

// Clients and suppliers whose name contains the fragment. Holding S03B02B08
// (clients) or S03B03B08 (suppliers) limits that side to the partners whose
// salesman is the operator.
QStringList FindClientNames(const QString &fragment);
// The same partners' `columns` ("ClientName, ClientBank"), at most `limit` rows (0: all).
QSqlQuery QueryPartners(const QString &fragment, const QString &columns, int limit);

// Quick date ranges by the menu item's name (mniToday … mniYear); `now`
// includes the time of day. Unknown names give an invalid pair.
std::pair<QDateTime, QDateTime> SetDateRange(const QString &itemName, const QDateTime &now = QDateTime::currentDateTime());
// The quick-range menu: item names and captions in menu order.
QList<std::pair<QString, QString>> DateRangeItems();

// The text with every GB2312 Chinese character replaced by the upper-case
// initial of its pinyin; ASCII kept, other characters dropped.
QString PinyinInitials(const QString &text);
// Initial of one GB2312 character by its two bytes; 0 for none.
char PinyinInitial(unsigned char lead, unsigned char trail);

// Category tree levels: code length / 2, rounded half to even, at most 1024.
int CategoryLevel(const QString &code);

} // namespace qx
