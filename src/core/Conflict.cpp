/*
 * Keeps the change journal in SysChange and turns a detected conflict into a readable refusal.
 * record writes one journal row per key inside the caller's transaction, stamped with the
 * operator, this process's source tag and one shared time. lastChangeOf reads the newest row for a
 * key back, and refuse joins that with the table's remark and the column captions into the text of
 * a ConflictError. Journal reads and writes are skipped when the database has no SysChange table.
 */
#include "Conflict.h"
#include "Database.h"
#include "Schema.h"
#include "Session.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRegularExpression>
#include <QSysInfo>
#include <QSqlQuery>

namespace qx::journal {

namespace {
bool hasJournal(QSqlDatabase db) { return Db::hasTable(QStringLiteral("SysChange"), db); }

// A column's caption as the grid layouts show it, else its name.
QString caption(QSqlDatabase db, const QString &table, const QString &field)
{
    // Both names match regardless of case; when several grid layouts name the column, the caption
    // from the lowest GridID wins.
    QSqlQuery q = Query(QStringLiteral("select g.Caption from DicGrids g join DicGrid d on d.GridID = g.GridID "
                                       "where lower(d.TableName) = lower(?) and lower(g.FieldName) = lower(?) "
                                       "and g.Caption is not null and g.Caption <> '' order by g.GridID"),
                        {table, field}, db);
    return NextRow(q) ? q.value(0).toString() : field;
}
} // namespace

QString source()
{
    // Built once per process from the host name and process id, for example "pc7:4120".
    static const QString me = QStringLiteral("%1:%2").arg(QSysInfo::machineHostName()).arg(QCoreApplication::applicationPid());
    return me;
}

QString keyText(const QVariantList &key)
{
    QStringList parts;
    for (const QVariant &v : key)
        parts << (v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 17) : v.toString());
    return parts.join(QLatin1Char('|'));
}

void record(QSqlDatabase db, const QString &table, const QString &kind, const QStringList &keys)
{
    if (keys.isEmpty() || !hasJournal(db))
        return;
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("insert into SysChange (ChangeTable, ChangeKey, ChangeKind, ChangeOName, ChangeSource, ChangeDate) "
                                  "values (?,?,?,?,?,?)")))
        ThrowStatementError(q.lastError());
    const QString who = session().CurrentOperatorName;
    // One timestamp serves every key of the call, converted to what the backend binds.
    const QVariant when = dialect::bindValue(Db::backend(db), QDateTime::currentDateTime());
    for (const QString &k : keys) {
        q.bindValue(0, table);
        q.bindValue(1, k);
        q.bindValue(2, kind);
        q.bindValue(3, who);
        q.bindValue(4, source());
        q.bindValue(5, when);
        // A failed insert throws, leaving the caller's transaction to roll back the rows already
        // written.
        if (!q.exec())
            ThrowStatementError(q.lastError());
    }
}

QString lastChangeOf(QSqlDatabase db, const QString &table, const QString &key)
{
    if (hasJournal(db)) {
        // ChangeID descending picks the most recent entry for this row.
        QSqlQuery q = Query(QStringLiteral("select ChangeOName, ChangeDate from SysChange where ChangeTable = ? and ChangeKey = ? "
                                           "order by ChangeID desc"),
                            {table, key}, db);
        if (NextRow(q)) {
            QString who = q.value(0).toString().trimmed();
            if (who.isEmpty())
                who = QStringLiteral("其他操作员");
            // The date goes through the DateTime column rule, so either backend's storage yields a
            // QDateTime; an unreadable date leaves only the name.
            const QDateTime when = schema::toColumnValue(ColType::DateTime, q.value(1)).toDateTime();
            return when.isValid() ? QStringLiteral("%1于 %2 ").arg(who, when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))) : who;
        }
    }
    return QStringLiteral("其他操作员");
}

void refuse(QSqlDatabase db, const QString &table, const QString &record, const QString &key, const QStringList &fields,
            bool deleted)
{
    QString what = table;
    if (const TableDef *t = SchemaRegistry::working().table(table)) {
        // "报价单与合同表头（QuoFlag：…）" is told as "报价单与合同".
        QString remark = t->remark;
        // The remark is cut at the first full-width or ASCII colon or parenthesis, then a trailing
        // "表头" is dropped.
        const qsizetype cut = remark.indexOf(QRegularExpression(QStringLiteral("[：（(:]")));
        if (cut >= 0)
            remark.truncate(cut);
        remark = remark.trimmed();
        if (remark.endsWith(QStringLiteral("表头")))
            remark.chop(2);
        if (!remark.isEmpty())
            what = remark;
    }
    const QString who = lastChangeOf(db, table, key);
    QString text;
    if (deleted) {
        text = QStringLiteral("保存失败：在您修改期间，%1“%2”已被%3删除。\n本次没有保存任何内容。").arg(what, record, who);
    } else {
        QStringList names;
        for (const QString &f : fields)
            names << QStringLiteral("“%1”").arg(caption(db, table, f));
        text = QStringLiteral("保存失败：在您修改期间，%1“%2”的%3已被%4修改。\n本次没有保存任何内容；请刷新后再改。")
                   .arg(what, record, names.join(QStringLiteral("、")), who);
    }
    // Always throws, carrying the table, the fields and whether the row was deleted.
    throw ConflictError(text, table, fields, deleted);
}

} // namespace qx::journal
