#pragma once
#include <QDate>
#include <QString>
#include <QStringList>

namespace qx {

// Settings of the account set (SysConfig, one row per code). Getters of a
// missing row give empty text, 0, 0.0 or no; setters only update existing
// rows and return false on any error.
QString GetConfigText(const QString &code);
bool SetConfigText(const QString &code, const QString &text);
int GetConfigInt(const QString &code);
bool SetConfigInt(const QString &code, int value);
double GetConfigFloat(const QString &code);
bool SetConfigFloat(const QString &code, double value);
bool GetConfigValue(const QString &code);
bool SetConfigValue(const QString &code, bool value);
QDate GetConfigDate(const QString &code);
bool SetConfigDate(const QString &code, const QDate &value);

// Hint lines of a window or topic (DicTips).
QStringList GetTips(const QString &tipsType);

// The goods-code length: the account-set dialog never stores less than 5.
int ClampGoodsCodeLength(int value, QString *message = nullptr);

// The access code of the about window's access check, kept as a salted
// hash in S01QP901. No stored code means no access.
bool CheckAccessCode(const QString &typed);
bool SetAccessCode(const QString &code);

} // namespace qx
