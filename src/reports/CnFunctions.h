#pragma once
#include <QDate>
#include <QString>
#include <QVariant>

namespace qx {

// Chinese upper-case (大写) amounts and dates for printed documents: the
// characters cannot be altered by adding a stroke.

// Amount in yuan, rounded to whole fen (ties to even), e.g. 1234.56 gives
// 壹仟贰佰叁拾肆元伍角陆分; negative amounts get the prefix "（负）".
QString FloatToCnMoney(double amount);
// The four digits of the year: 2024 gives 贰零贰肆.
QString DateToCnYear(const QDate &date);
// 1 … 9 give 零壹 … 零玖, 10 gives 零壹拾, 11 and 12 give 壹拾壹, 壹拾贰.
QString DateToCnMonth(const QDate &date);
// 1 … 9 give 零壹 … 零玖, 10 gives 壹拾, 15 gives 壹拾伍, 31 gives 叁拾壹.
QString DateToCnDate(const QDate &date);

// How the report engine offers them to templates: declaration, description
// and category shown in the designer's function list.
struct ReportFunctionInfo {
    const char16_t *name;
    const char16_t *declaration;
    const char16_t *description;
};
inline constexpr const char16_t *kReportFunctionCategory = u"Velunor函数";
inline constexpr ReportFunctionInfo kReportFunctions[] = {
    {u"FloatToCnMoney", u"function FloatToCnMoney(AFloat: Double): string", u"人民币大写金额转换函数"},
    {u"DateToCnYear", u"function DateToCnYear(ADate: TDateTime): string", u"中国大写年份转换函数"},
    {u"DateToCnMonth", u"function DateToCnMonth(ADate: TDateTime): string", u"中国大写月份转换函数"},
    {u"DateToCnDate", u"function DateToCnDate(ADate: TDateTime): string", u"中国大写日数转换函数"},
};

// The one handler templates call: the name in any letter case and a single
// argument (a number, or a date as a date or as a day count since
// 1899-12-30). Returns false for a name that is none of the four.
bool CallReportFunction(const QString &name, const QVariant &argument, QString *result);

// Day count since 1899-12-30 (the traditional date serial) to a date.
QDate DateFromSerial(double days);

} // namespace qx
