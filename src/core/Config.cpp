/*
 * Reads and writes one typed column of a SysConfig row picked by its code, reads hint lines from
 * DicTips, bounds the goods-code length and checks or sets the access code. Each getter and setter
 * pair goes through configColumn or setConfigColumn, which splice a fixed column name into the
 * statement and bind the code and the value.
 */
#include "Config.h"
#include "Database.h"
#include "Password.h"

#include <QSqlQuery>

namespace qx {

static QVariant configColumn(const char *column, const QString &code)
{
    // Only the literal column names passed by the wrappers below reach the statement text, while
    // the code is bound; each getter converts whatever comes back to its own type.
    return QueryValue(QStringLiteral("select %1 from SysConfig where ConfigCode = ?").arg(QLatin1String(column)), {code});
}

static bool setConfigColumn(const char *column, const QString &code, const QVariant &value)
{
    return ExecSql(QStringLiteral("update SysConfig set %1 = ? where ConfigCode = ?").arg(QLatin1String(column)),
                   {value, code});
}

QString GetConfigText(const QString &code) { return configColumn("ConfigText", code).toString(); }
bool SetConfigText(const QString &code, const QString &text) { return setConfigColumn("ConfigText", code, text); }

int GetConfigInt(const QString &code) { return configColumn("ConfigInt", code).toInt(); }
bool SetConfigInt(const QString &code, int value) { return setConfigColumn("ConfigInt", code, value); }

double GetConfigFloat(const QString &code) { return configColumn("ConfigFloat", code).toDouble(); }
// Stored as a number, so no decimal separator of the desktop can corrupt it.
bool SetConfigFloat(const QString &code, double value) { return setConfigColumn("ConfigFloat", code, value); }

bool GetConfigValue(const QString &code) { return configColumn("ConfigValue", code).toBool(); }
bool SetConfigValue(const QString &code, bool value) { return setConfigColumn("ConfigValue", code, value); }

QDate GetConfigDate(const QString &code) { return toDate(configColumn("ConfigDate", code)); }
bool SetConfigDate(const QString &code, const QDate &value) { return setConfigColumn("ConfigDate", code, value); }

QStringList GetTips(const QString &tipsType)
{
    QStringList out;
    QSqlQuery q = Query(QStringLiteral("select TipsMsg from DicTips where TipsType = ?"), {tipsType});
    while (NextRow(q))
        out << q.value(0).toString();
    return out;
}

int ClampGoodsCodeLength(int value, QString *message)
{
    // Any value from 5 up passes unchanged; below it, for example 3, the result is 5 and the
    // message says so when one is asked for.
    if (value >= 5)
        return value;
    if (message)
        *message = QStringLiteral("商品编号的长度不能低于5，系统将自动设置长度为5。");
    return 5;
}

static const QString kAccessCode = QStringLiteral("S01QP901");

bool CheckAccessCode(const QString &typed)
{
    const QString stored = GetConfigText(kAccessCode);
    // Both emptiness checks come before CheckPassword, so it is never called with an empty typed
    // code or an empty stored hash.
    return !stored.isEmpty() && !typed.isEmpty() && CheckPassword(typed, stored);
}

bool SetAccessCode(const QString &code)
{
    // An empty code is refused without any write; otherwise only its hash is stored, and only into
    // an existing row.
    return !code.isEmpty() && SetConfigText(kAccessCode, HashPassword(code));
}

} // namespace qx
