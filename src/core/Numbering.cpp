/*
 * Makes the next document number and the next goods code. A DicBill rule row fills a TvnRecNo, and
 * HighestSerial finds the largest serial already stored in the rule's table. BillNumber then joins
 * the prefix, an optional date group and the next serial padded to the rule's width. On
 * PostgreSQL, inside a transaction, the serial read holds a per-table advisory lock, so concurrent
 * saves draw numbers one after another.
 */
#include "Numbering.h"
#include "Config.h"
#include "Database.h"
#include "Error.h"

#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

namespace qx {

namespace {

// Reads only the first row. An empty result throws, with `what` naming the rule or the table.
void loadRule(TvnRecNo &rec, QSqlQuery &q, const QString &what)
{
    if (!NextRow(q))
        throw Error(QStringLiteral("没有找到%1的编号规则，无法生成单据编号。").arg(what));
    const QSqlRecord r = q.record();
    rec.BillID = r.value(QStringLiteral("BillID")).toInt();
    rec.BillCaption = r.value(QStringLiteral("BillCaption")).toString();
    rec.BillTableName = r.value(QStringLiteral("BillTableName")).toString();
    rec.BillRecNoField = r.value(QStringLiteral("BillRecNoField")).toString();
    rec.BillPrefix1 = r.value(QStringLiteral("BillPrefix1")).toString();
    rec.BillPrefix2 = r.value(QStringLiteral("BillPrefix2")).toString();
    rec.BillDateLenght = r.value(QStringLiteral("BillDateLenght")).toInt();
    rec.BillNumLenght = r.value(QStringLiteral("BillNumLenght")).toInt();
    rec.BillDigital = r.value(QStringLiteral("BillDigital")).toInt();
}

// The integer the serial text stands for: digits only, else 0.
qint64 serialValue(const QString &text)
{
    // More than 18 characters is refused because every 18-digit number fits in qint64 and 19
    // digits may not. Examples: "0042" gives 42 and "4a" gives 0.
    if (text.isEmpty() || text.size() > 18)
        return 0;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
    return text.toLongLong();
}

} // namespace

QString BillDatePart(int dateLength, const QDate &date)
{
    static const char *patterns[] = {"", "yyyy-MM-dd", "yyyyMMdd", "yy-MM-dd", "yyMMdd", "yyyy-MM", "yyyyMM", "yy-MM", "yyMM"};
    // Index 0 and anything outside 1…8 give an empty part, and BillNumber then leaves out the date
    // group.
    if (dateLength < 1 || dateLength > 8)
        return {};
    return date.toString(QLatin1String(patterns[dateLength]));
}

QString BillNumber(const TvnRecNo &rec, qint64 highestSerial)
{
    // With both prefixes the result is "P1-P2"; with one, that one; with none, it is empty and the
    // number starts with "-". Example: prefixes "SO" and empty, NumLenght 4, DateLenght 4, highest
    // 41 give "SO-<yyMMdd>-0042".
    QString prefix = rec.BillPrefix1.isEmpty() ? rec.BillPrefix2 : rec.BillPrefix1;
    if (!rec.BillPrefix1.isEmpty() && !rec.BillPrefix2.isEmpty())
        prefix = rec.BillPrefix1 + QLatin1Char('-') + rec.BillPrefix2;
    QString serial = QString::number(highestSerial + 1);
    // A serial wider than BillNumLenght is kept whole, never cut.
    if (serial.size() < rec.BillNumLenght)
        serial = QString(rec.BillNumLenght - serial.size(), QLatin1Char('0')) + serial;
    const QString date = BillDatePart(rec.BillDateLenght, rec.BillDate.date());
    if (date.isEmpty())
        return prefix + QLatin1Char('-') + serial;
    return prefix + QLatin1Char('-') + date + QLatin1Char('-') + serial;
}

void EnsureSerialIndex(const QString &table, const QString &field)
{
    // Per-process memo keyed by connection, database, table and column. The key goes in before the
    // statement runs, so a failed creation is not tried again in this process.
    static QSet<QString> done;
    QSqlDatabase db = Db::working();
    const QString key = db.connectionName() + QLatin1Char('/') + db.databaseName() + QLatin1Char('/') + table.toLower() + QLatin1Char('.') + field.toLower();
    if (done.contains(key))
        return;
    done.insert(key);
    const Backend b = Db::backend(db);
    const QString name = QStringLiteral("sx_%1_%2").arg(table, field).toLower().left(60);
    // Without the right to create it numbering still works, only slower.
    ExecSql(QStringLiteral("create index if not exists %1 on %2 (%3)").arg(name, table, dialect::serialOf(b, field)));
}

QString EscapeLike(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        // Example: "50%_a" becomes "50\%\_a", which with escape '\' matches only that text.
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

void LockNumbering(const QString &table, QSqlDatabase db)
{
    if (Db::backend(db) != Backend::Postgres || !Transaction::isOpen(db))
        return;
    // FNV-1a of the table name: the same key in every process.
    quint64 h = 1469598103934665603ull;
    // Hashes the UTF-8 bytes of the lower-cased name, so names differing only in case share one
    // lock.
    for (const char c : table.toLower().toUtf8()) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    // Masked to 63 bits so the key fits the signed bigint argument. The lock ends with the
    // transaction, not through this code.
    Query(QStringLiteral("select pg_advisory_xact_lock(?)"), {static_cast<qint64>(h & 0x7fffffffffffffffull)}, db);
}

qint64 HighestSerial(const QString &table, const QString &field, const QString &contains, bool useIndex)
{
    const QString t = Db::checkedTable(table);
    const QString f = Db::checkedColumn(table, field);
    const Backend b = Db::backend();
    // The prefix is matched literally: "%" and "_" in it are no wildcards.
    const QString where = contains.isEmpty() ? QString() : QStringLiteral(" where %1%2? escape '\\'").arg(f, dialect::like(b));
    const QVariantList params = contains.isEmpty() ? QVariantList() : QVariantList{QString(QStringLiteral("%") + EscapeLike(contains) + QStringLiteral("%"))};
    // Inside a save, numbers of one table are drawn one writer at a time.
    LockNumbering(t, Db::working());
    if (useIndex) {
        // The serial index is created with the table (never inside a save).
        const QString serial = dialect::serialOf(b, f);
        QSqlQuery q = Query(QStringLiteral("select %1 from %2%3 order by %1 desc").arg(serial, t, where) + dialect::limit(1), params);
        // No row gives 0, and a negative value is clamped to 0, so the first number drawn is 1.
        return NextRow(q) ? std::max<qint64>(0, q.value(0).toLongLong()) : 0;
    }
    QSqlQuery q = Query(QStringLiteral("select %1 from %2%3").arg(f, t, where), params);
    qint64 m = 0;
    // Slow path: the text after the last "-" of every number goes through serialValue, so a
    // non-numeric tail counts as 0.
    while (NextRow(q))
        m = std::max(m, serialValue(TextAfterLastDelimiter(QStringLiteral("-"), q.value(0).toString())));
    return m;
}

QString MakeBillNoById(TvnRecNo &rec, int billId)
{
    QSqlQuery q = Query(QStringLiteral("select * from DicBill where BillID = ?"), {billId});
    loadRule(rec, q, QStringLiteral("规则 %1 ").arg(billId));
    // Only the stored numbers that contain BillPrefix2 are searched for the highest serial.
    const qint64 m = HighestSerial(rec.BillTableName, rec.BillRecNoField, rec.BillPrefix2);
    return BillNumber(rec, m);
}

QString MakeBillNo(TvnRecNo &rec, const QString &table)
{
    QSqlQuery q = Query(QStringLiteral("select * from DicBill where BillTableName = ? order by BillID"), {table});
    loadRule(rec, q, QStringLiteral("表 %1 ").arg(table));
    const QString t = Db::checkedTable(rec.BillTableName);
    const QString f = Db::checkedColumn(rec.BillTableName, rec.BillRecNoField);
    // A stored number whose last group is not a whole number cannot be
    // continued: say which one instead of guessing.
    QSqlQuery bad = Query(QStringLiteral("select %1 from %2 where %3 and %1 <> ''")
                              .arg(f, t, dialect::serialIsNotInteger(Db::backend(), f))
                              + dialect::limit(1));
    if (NextRow(bad))
        throw Error(QStringLiteral("编号“%1”的最后一段不是整数，无法生成新的%2编号。")
                        .arg(bad.value(0).toString(), rec.BillCaption));
    // Here every number in the column counts, whatever its prefix.
    const qint64 m = HighestSerial(t, f, QString());
    return BillNumber(rec, m);
}

QString NextGoodsCode(const QString &prefix, const QString &table, const QString &field)
{
    int n = GetConfigInt(QStringLiteral("G01QP004"));
    // A negative setting falls back to 5 digits. With 0 the serial part is always "1".
    if (n < 0)
        n = 5;
    const QString t = Db::checkedTable(table);
    const QString f = Db::checkedColumn(table, field);
    // Called only to check the GoodsID column, which both queries below name directly.
    Db::checkedColumn(table, QStringLiteral("GoodsID"));
    // Each "_" matches one character, so only codes n characters longer than the prefix qualify.
    // The largest GoodsID picks the item added last.
    const QVariant id = QueryValue(QStringLiteral("select max(GoodsID) from %1 where %2 like ?").arg(t, f),
                                   {QString(prefix + QString(n, QLatin1Char('_')))});
    QString code;
    if (id.isNull()) {
        // With no matching item the serial is n digits ending in 1; for n = 5 that is prefix +
        // "00001".
        code = prefix + QString(std::max(0, n - 1), QLatin1Char('0')) + QLatin1Char('1');
        if (n == 0)
            code = prefix + QLatin1Char('1');
    } else {
        const QString last = QueryValue(QStringLiteral("select %1 from %2 where GoodsID = ?").arg(f, t), {id}).toString();
        // The last n characters of that item's code plus one, zero-padded back to n; "…00041"
        // gives "00042".
        QString serial = QString::number(serialValue(n > 0 ? last.right(n) : QString()) + 1);
        if (serial.size() < n)
            serial = QString(n - serial.size(), QLatin1Char('0')) + serial;
        code = prefix + serial;
    }
    bool numeric = !code.isEmpty();
    for (QChar c : code)
        numeric = numeric && c.isDigit();
    // An all-digit code that reads as zero is replaced by a notice text.
    if (numeric && code.toULongLong() == 0)
        return QStringLiteral("指定类别后生成");
    return code;
}

} // namespace qx
