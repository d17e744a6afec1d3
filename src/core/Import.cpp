/*
 * Imports the data rows of one worksheet into the table behind a grid, all or nothing.
 * TargetForGrid and LoadMapping read the table, its required fields, its captions and the header
 * mapped to each field; BuildMap pairs those headers with sheet columns. ImportRows then converts
 * and checks every row (on two threads for a large sheet) and checks unique keys and parent
 * references against the database. Only then does it write all rows in one transaction with
 * BulkInsert. A bad value throws an Error naming the sheet row and column, and a refused batch is
 * replayed to find its row.
 */
#include "Import.h"
#include "BulkInsert.h"
#include "Database.h"
#include "Error.h"
#include "Format.h"
#include "Schema.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QThread>

#include <atomic>
#include <optional>
#include <cmath>

namespace qx::import {

namespace {

// Owner value of the DicGrids rows that mappings and captions are read from and saved to.
const QString kDefaultOwner = QStringLiteral("系统默认");
constexpr int kTextLength = 255; // text columns are varchar(255) on PostgreSQL
const QString kNothingWritten = QStringLiteral("导入已停止，没有写入任何数据。");
constexpr int kParallelCheckRows = 20000; // below this a second thread costs more than it saves

// Sheet rows are 0-based with the headers in row 0, so row + 1 is the number the spreadsheet
// shows.
QString rowColumn(int row, const MapLine &line)
{
    return QStringLiteral("第 %1 行 %2 列“%3”").arg(row + 1).arg(sheet::ColumnLetters(line.column), line.header);
}

// Characters as the database counts them: a character outside the basic
// plane (an emoji, 𠮷) is one, not two UTF-16 units.
qsizetype characters(QStringView s)
{
    // Example: "a𠮷" is three UTF-16 units, but the surrogate pair is stepped over as one, giving
    // 2.
    qsizetype n = 0;
    for (qsizetype i = 0; i < s.size(); ++i, ++n)
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate())
            ++i;
    return n;
}

QString shown(const QVariant &v)
{
    // Doubles keep up to 15 significant digits; anything longer than 40 characters is cut and
    // given an ellipsis for messages.
    QString s = v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 15) : v.toString();
    if (s.size() > 40)
        s = s.left(40) + QStringLiteral("…");
    return s;
}

QString numberText(double d)
{
    // Whole numbers below 1e15 print without a decimal part, so 3.0 gives "3" while 2.5 gives
    // "2.5".
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
        return QString::number(qint64(d));
    return QString::number(d, 'g', 15);
}

std::optional<QDate> parseDateText(const QString &text)
{
    // Takes a four-digit year, then a month and a day of one or two digits, separated by -, /, .
    // or the Chinese year and month marks, with an optional day mark. A date that does not exist,
    // such as month 13, gives nullopt.
    static thread_local const QRegularExpression re(QStringLiteral("^(\\d{4})\\s*[-/.年]\\s*(\\d{1,2})\\s*[-/.月]\\s*(\\d{1,2})\\s*日?$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

// The cell as the column's type needs it; an invalid QVariant is empty,
// `error` says why a value does not fit. `shownText` is the cell's text as
// the spreadsheet displays it by its number format (null: none of its own).
QVariant convert(const QVariant &cell, const QString &shownText, ColType type, QString &error)
{
    if (!cell.isValid())
        return {};
    const int t = cell.typeId();
    if (t == qMetaTypeId<sheet::CellError>()) {
        error = QStringLiteral("是公式的错误结果“%1”，不是数据").arg(cell.value<sheet::CellError>().code);
        return {};
    }
    // Text that is only spaces is empty for every column type, text columns included.
    const bool isText = t == QMetaType::QString;
    const QString text = isText ? cell.toString().trimmed() : QString();
    if (isText && text.isEmpty())
        return {};
    switch (type) {
    case ColType::Text:
    case ColType::Memo: {
        // A text cell keeps its raw text including spaces. Other cells use the sheet's displayed
        // text when there is one, else a fixed spelling for their type.
        QString s;
        if (isText)
            s = cell.toString(); // spaces around the text are part of it
        else if (!shownText.isNull())
            s = shownText;
        else if (t == QMetaType::Double)
            s = numberText(cell.toDouble());
        else if (t == QMetaType::Bool)
            s = cell.toBool() ? QStringLiteral("是") : QStringLiteral("否");
        else if (t == QMetaType::QDate)
            s = cell.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        else if (t == QMetaType::QDateTime)
            s = cell.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        else
            s = cell.toString();
        // A string of at most 255 UTF-16 units cannot have more than 255 characters, so characters
        // are counted only for longer text.
        if (type == ColType::Text && s.size() > kTextLength && characters(s) > kTextLength) {
            error = QStringLiteral("的文字有 %1 个字符，超过了 %2 个字符的长度").arg(characters(s)).arg(kTextLength);
            return {};
        }
        return s;
    }
    case ColType::Float:
    case ColType::Int: {
        double d = 0;
        bool ok = false;
        // A number cell must be finite. Text goes through ParseNumber and, when that fails,
        // ParseShownNumber.
        if (t == QMetaType::Double) {
            d = cell.toDouble();
            ok = std::isfinite(d);
        } else if (isText) {
            d = ParseNumber(text, &ok);
            ok = (ok && std::isfinite(d)) || ParseShownNumber(text, d);
        }
        if (!ok) {
            error = QStringLiteral("的值“%1”不是数字").arg(shown(cell));
            return {};
        }
        if (type == ColType::Int) {
            // 9e15 is below 2^53, so every whole double accepted here converts to qint64 exactly.
            if (d != std::floor(d) || std::fabs(d) > 9.0e15) {
                error = QStringLiteral("的值“%1”不是整数").arg(shown(cell));
                return {};
            }
            return qint64(d);
        }
        return d;
    }
    case ColType::Bool: {
        if (t == QMetaType::Bool)
            return cell.toBool();
        // Only the numbers 0 and 1 are booleans; any other number reaches the text tests with
        // empty text and is refused.
        if (t == QMetaType::Double && (cell.toDouble() == 0 || cell.toDouble() == 1))
            return cell.toDouble() == 1;
        // The text is lower-cased first, so TRUE and Yes also match.
        const QString l = text.toLower();
        for (const char16_t *yes : {u"是", u"1", u"true", u"yes", u"y", u"√"})
            if (l == QStringView(yes))
                return true;
        for (const char16_t *no : {u"否", u"0", u"false", u"no", u"n", u"×"})
            if (l == QStringView(no))
                return false;
        error = QStringLiteral("的值“%1”不是“是”或“否”").arg(shown(cell));
        return {};
    }
    case ColType::Date:
    case ColType::DateTime: {
        if (t == QMetaType::QDate)
            return type == ColType::Date ? cell : QVariant(cell.toDate().startOfDay());
        if (t == QMetaType::QDateTime)
            return type == ColType::Date ? QVariant(cell.toDateTime().date()) : cell;
        if (t == QMetaType::Double) {
            // A number is read as a spreadsheet date serial, and a date or date-time result is
            // converted again by the rules above.
            const QVariant d = sheet::DateFromSerial(cell.toDouble(), false);
            if (d.typeId() == QMetaType::QDate || d.typeId() == QMetaType::QDateTime)
                return convert(d, QString(), type, error);
        }
        if (isText) {
            if (const auto d = parseDateText(text))
                return type == ColType::Date ? QVariant(*d) : QVariant(d->startOfDay());
            const QDateTime dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            if (dt.isValid())
                return type == ColType::Date ? QVariant(dt.date()) : QVariant(dt);
        }
        error = QStringLiteral("的值“%1”不是日期").arg(shown(cell));
        return {};
    }
    case ColType::Auto:
    case ColType::Blob: break;
    }
    error = QStringLiteral("不能导入");
    return {};
}

QString keyOf(const QVariantList &values, const QList<int> &parts)
{
    // With one part the key is the value's text. An empty key makes the unique check skip the row.
    if (parts.size() == 1) { // the usual case: the value itself, no copy
        const QVariant &v = values.at(parts.first());
        return v.isValid() ? v.toString() : QString();
    }
    // Each part is followed by a 0x1F separator, so values A and B give A, 0x1F, B, 0x1F. Any
    // empty part makes the whole key empty.
    QString key;
    for (int p : parts) {
        const QVariant &v = values.at(p);
        if (!v.isValid() || v.toString().isEmpty())
            return QString();
        key += v.toString() + QChar(0x1F);
    }
    return key;
}

} // namespace

Target TargetForGrid(int gridId)
{
    Target t;
    t.gridId = gridId;
    // The name is replaced by the registry's spelling, so later lookups and SQL use the schema's
    // case.
    t.table = QueryValue(QStringLiteral("select TableName from DicGrid where GridID = ?"), {gridId}).toString().trimmed();
    const TableDef *def = SchemaRegistry::working().table(t.table);
    if (t.table.isEmpty() || !def)
        throw Error(QStringLiteral("网格 %1 没有可导入的数据表，请检查网格风格设置。").arg(gridId));
    t.table = def->name;
    const QString table = t.table.toLower();
    // Required fields and defaults depend on the lower-cased table name; other tables get neither.
    if (table == u"tgoods") {
        t.required = {QStringLiteral("GoodsCode"), QStringLiteral("GoodsName")};
    } else if (table == u"tclient") {
        t.required = {QStringLiteral("ClientCode"), QStringLiteral("ClientName")};
        // The menu item already says which list the rows belong to.
        if (gridId == 9)
            t.defaults.insert(QStringLiteral("ClientFlag"), QStringLiteral("客户"));
        else if (gridId == 10)
            t.defaults.insert(QStringLiteral("ClientFlag"), QStringLiteral("供应商"));
    } else if (table == u"tcontact") {
        t.required = {QStringLiteral("ContClientCode"), QStringLiteral("ContShowAsName")};
    } else if (table == u"dictype") {
        t.required = {QStringLiteral("TypeGroup"), QStringLiteral("TypeCode"), QStringLiteral("TypeName")};
    }
    QSqlQuery q = Query(QStringLiteral("select FieldName, Caption from DicGrids where GridID = ? and GridUser = ? order by ShowID"),
                        {gridId, kDefaultOwner});
    // Captions are keyed by the lower-cased field, as caption() in ImportRows looks them up.
    while (NextRow(q))
        t.captions.insert(q.value(0).toString().toLower(), q.value(1).toString());
    return t;
}

QList<MappingRow> LoadMapping(int gridId, const QString &table)
{
    const TableDef *def = SchemaRegistry::working().table(table);
    QList<MappingRow> out;
    QSqlQuery q = Query(QStringLiteral("select FieldName, Caption, XLSField, TrueField from DicGrids where GridID = ? and GridUser = ? "
                                       "order by ShowID"),
                        {gridId, kDefaultOwner});
    while (NextRow(q)) {
        MappingRow r{q.value(0).toString(), q.value(1).toString(), q.value(2).toString().trimmed()};
        const ColumnDef *c = def ? def->column(r.field) : nullptr;
        // A null or nonzero TrueField allows import, but only for a column the schema has whose
        // type is neither Auto nor Blob.
        r.importable = q.value(3).isNull() || q.value(3).toInt() != 0;
        r.importable = r.importable && c && c->type != ColType::Auto && c->type != ColType::Blob;
        out << r;
    }
    return out;
}

void SaveMapping(int gridId, const QList<MappingRow> &rows)
{
    Transaction tx;
    for (const MappingRow &r : rows)
        Query(QStringLiteral("update DicGrids set XLSField = ? where GridID = ? and GridUser = ? and FieldName = ?"),
              {r.header, gridId, kDefaultOwner, r.field});
    tx.commit();
}

QList<MapLine> BuildMap(const QList<MappingRow> &rows, const QStringList &headers)
{
    QList<MapLine> out;
    for (const MappingRow &r : rows) {
        if (!r.importable || r.header.trimmed().isEmpty())
            continue;
        // Each sheet column whose header equals the trimmed mapping header yields a line, so a
        // header repeated in the sheet maps the same field more than once.
        for (int c = 0; c < headers.size(); ++c)
            if (headers.at(c) == r.header.trimmed())
                out << MapLine{r.field, c, headers.at(c)};
    }
    return out;
}

Result ImportRows(const sheet::Sheet &sheet, const Target &target, const QList<MapLine> &map, const Progress &progress)
{
    const TableDef *def = SchemaRegistry::working().table(target.table);
    if (!def)
        throw Error(QStringLiteral("数据表 %1 不存在。").arg(target.table));
    auto caption = [&](const QString &field) {
        const QString c = target.captions.value(field.toLower());
        return c.isEmpty() ? field : c;
    };
    if (map.isEmpty())
        throw Error(QStringLiteral("字段映射中没有与表格列标题相同的设置，没有可导入的列。"));

    // Written columns: the mapped fields (once each), then the defaults.
    QStringList fields;
    QList<ColType> types;
    QList<int> slotOf; // map line → written column
    for (const MapLine &l : map) {
        const ColumnDef *c = def->column(l.field);
        if (!c || c->type == ColType::Auto || c->type == ColType::Blob)
            throw Error(QStringLiteral("字段“%1”（%2）不能导入，请在字段映射中清空它。").arg(caption(l.field), l.field));
        // A field mapped by several lines gets a single slot; slotOf gives, for each map line, its
        // index into fields and types.
        int slot = int(fields.indexOf(c->name));
        if (slot < 0) {
            slot = int(fields.size());
            fields << c->name;
            types << c->type;
        }
        slotOf << slot;
    }
    QList<QPair<int, QVariant>> defaults;
    for (auto it = target.defaults.cbegin(); it != target.defaults.cend(); ++it) {
        // A default for a mapped field reuses that field's slot and only fills rows the sheet left
        // empty. An unmapped default gets its own slot, typed Text when the schema lacks the
        // column.
        int slot = int(fields.indexOf(it.key()));
        if (slot < 0) {
            slot = int(fields.size());
            fields << it.key();
            types << (def->column(it.key()) ? def->column(it.key())->type : ColType::Text);
        }
        defaults.append({slot, it.value()});
    }
    QList<int> required;
    for (const QString &f : target.required) {
        const int slot = int(fields.indexOf(f));
        if (slot < 0)
            throw Error(QStringLiteral("“%1”（%2）是必填字段，但字段映射中没有为它选择表格列标题。").arg(caption(f), f));
        required << slot;
    }

    // Row 0 holds the headers, so data rows run from 1 to usedRows - 1.
    const int dataRows = std::max(0, sheet.usedRows() - 1);
    // Progress counts each data row twice, once when checked and once when written. report is true
    // when there is no callback.
    const int total = dataRows * 2;
    Result result;
    auto report = [&](int done) { return !progress || progress(done, total); };

    // Checked first, so a bad row stops the import before anything is
    // written. Throws for the first bad row of [first, last); false when
    // stopped.
    struct Part {
        QList<QVariantList> values;
        QList<int> sheetRow;
        int skipped = 0;
    };
    std::atomic_bool stop{false};
    std::atomic_int otherDone{0};
    auto check = [&](int first, int last, Part &out, const std::function<bool(int)> &tick) {
        out.values.reserve(last - first);
        out.sheetRow.reserve(last - first);
        for (int r = first; r < last; ++r) {
            // Every 1024 rows the check returns false if the other thread asked it to stop or tick
            // refuses.
            if ((r & 0x3FF) == 0 && (stop.load(std::memory_order_relaxed) || !tick(r - first)))
                return false;
            QVariantList row(fields.size());
            QList<int> lineOf(fields.size(), -1);
            bool any = false;
            for (int i = 0; i < map.size(); ++i) {
                const int slot = slotOf.at(i);
                QString error;
                const int column = map.at(i).column;
                const ColType type = types.at(slot);
                const QString shownText = type == ColType::Text || type == ColType::Memo ? sheet.shown(r, column) : QString();
                const QVariant v = convert(sheet.cell(r, column), shownText, type, error);
                if (!error.isEmpty())
                    throw Error(rowColumn(r, map.at(i)) + error + QStringLiteral("。") + kNothingWritten);
                // The first non-empty value among the lines of a slot wins. lineOf keeps the line
                // that gave it, or the first line of a slot left empty, so a required error can
                // name a column.
                if (v.isValid()) {
                    any = true;
                    if (!row.at(slot).isValid()) {
                        row[slot] = v;
                        lineOf[slot] = i;
                    }
                } else if (lineOf.at(slot) < 0) {
                    lineOf[slot] = i;
                }
            }
            // A row with no value in any mapped column is counted and skipped, not refused.
            if (!any) {
                ++out.skipped;
                continue;
            }
            for (const auto &d : defaults)
                if (!row.at(d.first).isValid())
                    row[d.first] = d.second;
            // Required slots are tested after defaults are applied, so a default can satisfy them.
            for (int slot : required)
                if (!row.at(slot).isValid() || row.at(slot).toString().isEmpty())
                    throw Error(rowColumn(r, map.at(lineOf.at(slot))) + QStringLiteral("是必填的“%1”，不能为空。").arg(caption(fields.at(slot))) +
                                kNothingWritten);
            out.values << row;
            out.sheetRow << r;
        }
        return true;
    };

    Part own, other;
    const int end = sheet.usedRows();
    // A large sheet is checked in two halves at once; the progress bar and
    // cancelling stay with this thread.
    const int split = dataRows >= kParallelCheckRows && QThread::idealThreadCount() > 1 ? 1 + dataRows / 2 : end;
    std::exception_ptr otherError;
    // otherChecked starts true when there is no worker, so the test after the checks then depends
    // on this half alone.
    bool checked = false, otherChecked = split >= end;
    {
        std::unique_ptr<QThread> worker;
        if (split < end) {
            worker.reset(QThread::create([&] {
                try {
                    // The worker's tick never cancels; it only publishes its count for this
                    // thread's progress. The worker stops early only through stop.
                    otherChecked = check(split, end, other, [&](int done) {
                        otherDone.store(done, std::memory_order_relaxed);
                        return true;
                    });
                } catch (...) {
                    otherError = std::current_exception();
                }
            }));
            worker->start();
        }
        // Waits for the other half however this one ends; stops it early
        // when this one was cancelled or found a bad row.
        const auto joined = qScopeGuard([&] {
            if (!checked)
                stop = true;
            if (worker)
                worker->wait();
        });
        // Progress adds both halves: 1, plus this thread's count, plus the worker's last published
        // count.
        checked = check(1, split, own, [&](int done) { return report(1 + done + otherDone.load(std::memory_order_relaxed)); });
    }
    // The worker returns false without an error only after stop was set, which happens only when
    // this half did not finish.
    if (!checked || (!otherChecked && !otherError)) {
        result.cancelled = true;
        return result;
    }
    if (otherError)
        std::rethrow_exception(otherError);
    // This thread's rows come first, so values stays in sheet order, and sheetRow maps each value
    // index back to its sheet row.
    QList<QVariantList> values = std::move(own.values);
    QList<int> sheetRow = std::move(own.sheetRow);
    values.append(std::move(other.values));
    sheetRow.append(std::move(other.sheetRow));
    result.skippedEmpty = own.skipped + other.skipped;

    // Unique keys: duplicates inside the sheet and against the table.
    for (const QStringList &unique : def->unique) {
        QList<int> parts;
        for (const QString &u : unique) {
            // Unique columns are matched by their schema spelling. A unique key with any column
            // that is not written is skipped.
            const int slot = int(fields.indexOf(def->column(u) ? def->column(u)->name : u));
            if (slot < 0)
                break;
            parts << slot;
        }
        if (parts.size() != unique.size())
            continue;
        QSet<QString> existing;
        QStringList cols;
        for (int p : parts)
            cols << fields.at(p);
        // Existing keys are read as text into a row-sized list at the same slots, so keyOf builds
        // them exactly as it builds the sheet rows' keys.
        QSqlQuery q = Query(QStringLiteral("select %1 from %2").arg(cols.join(QLatin1Char(',')), def->name));
        while (NextRow(q)) {
            QVariantList v(fields.size());
            for (int i = 0; i < parts.size(); ++i)
                v[parts.at(i)] = q.value(i).toString();
            existing.insert(keyOf(v, parts));
        }
        // seen maps each key to the first sheet row holding it, so both rows of a duplicate can be
        // named.
        QHash<QString, int> seen;
        for (int i = 0; i < values.size(); ++i) {
            const QString key = keyOf(values.at(i), parts);
            if (key.isEmpty())
                continue;
            const int r = sheetRow.at(i);
            // The message only for a row that is refused: built for every
            // row it would cost more than the check.
            auto what = [&] {
                QStringList names, shownValues;
                for (int p : parts) {
                    names << caption(fields.at(p));
                    shownValues << shown(values.at(i).at(p));
                }
                return QStringLiteral("第 %1 行的“%2”为“%3”").arg(r + 1).arg(names.join(QStringLiteral("、")), shownValues.join(QStringLiteral("、")));
            };
            if (existing.contains(key))
                throw Error(what() + QStringLiteral("，数据库中已经有这条资料。") + kNothingWritten);
            const auto it = seen.constFind(key);
            if (it != seen.constEnd())
                throw Error(what() + QStringLiteral("，与第 %1 行重复。").arg(*it + 1) + kNothingWritten);
            seen.insert(key, r);
        }
    }
    // A row under a parent the set does not hold (a contact of a client
    // that is not there) would be refused at the commit without a row to
    // name: said here, with its row.
    for (const Reference &ref : def->references) {
        // Only single-column references without zeroIsNone are checked.
        if (ref.zeroIsNone || ref.columns.size() != 1)
            continue;
        const int slot = int(fields.indexOf(ref.columns.first()));
        if (slot < 0)
            continue;
        QSet<QString> held;
        QSqlQuery q = Query(QStringLiteral("select %1 from %2").arg(ref.parentColumns.first(), ref.parent));
        while (NextRow(q))
            held.insert(q.value(0).toString());
        for (int i = 0; i < values.size(); ++i) {
            const QVariant v = values.at(i).at(slot);
            // Empty and null values refer to nothing. Other values are compared as text with the
            // parent column's values.
            if (!v.isValid() || v.isNull() || held.contains(v.toString()))
                continue;
            const TableDef *parent = SchemaRegistry::working().table(ref.parent);
            // The parent is named by the part of its remark before the first full-width colon and
            // full-width parenthesis, or by its table name when that part is empty.
            QString what = parent ? parent->remark.section(QStringLiteral("："), 0, 0).section(QStringLiteral("（"), 0, 0) : QString();
            if (what.isEmpty())
                what = ref.parent;
            throw Error(QStringLiteral("第 %1 行的“%2”为“%3”，%4中没有这条资料。")
                            .arg(sheetRow.at(i) + 1)
                            .arg(caption(fields.at(slot)), shown(v), what) +
                        kNothingWritten);
        }
    }

    QSqlDatabase db = Db::working();
    std::optional<BulkError> refused;
    {
        Transaction tx(db);
        try {
            // The callback gets the count written so far, and the sheet row of the last written
            // value moves the second half of the bar. A false return leaves tx uncommitted and
            // reports cancelled.
            if (!BulkInsert(def->name, fields, types, values, [&](int written) { return report(dataRows + sheetRow.at(written - 1)); }, db)) {
                result.cancelled = true;
                return result;
            }
            tx.commit();
        } catch (const BulkError &e) {
            // The error is kept and handled after tx's scope ends, so the replay below runs
            // outside that transaction.
            refused = e;
        }
    }
    if (refused) {
        // The database refused a batch (a row another operator wrote meanwhile,
        // a rule of its own): the rows are written again one by one, in a
        // transaction rolled back at once, to name the row and its column.
        int bad = refused->first() == refused->last() ? refused->first() : -1;
        QString why = refused->message();
        if (bad < 0) {
            try {
                Transaction again(db);
                if (refused->first() > 0)
                    BulkInsert(def->name, fields, types, values.mid(0, refused->first()), {}, db);
                for (int i = refused->first(); i <= refused->last() && bad < 0; ++i) {
                    Transaction one(db);
                    try {
                        BulkInsert(def->name, fields, types, {values.at(i)}, {}, db);
                        one.commit();
                    } catch (const BulkError &e) {
                        bad = i;
                        why = e.message();
                    }
                }
            } catch (const Error &) {
                // Any Error during the replay, including one from the rows before the batch, falls
                // back to naming the batch's whole row range.
                bad = -1;
            }
        }
        why = why.simplified();
        if (bad < 0) {
            const int first = sheetRow.at(refused->first()) + 1, last = sheetRow.at(refused->last()) + 1;
            throw Error(QStringLiteral("写入第 %1–%2 行时数据库报错：%3。").arg(first).arg(last).arg(why) + kNothingWritten);
        }
        const int r = sheetRow.at(bad);
        // The column the database names, by its field.
        int slot = -1;
        // Example: the message "UNIQUE constraint failed: TGoods.GoodsCode" names GoodsCode,
        // because a dot and the end of the text surround it. The first written field found as a
        // whole word is taken.
        for (int i = 0; i < fields.size() && slot < 0; ++i) {
            const QRegularExpression named(QStringLiteral("(?<![A-Za-z0-9])%1(?![A-Za-z0-9])").arg(QRegularExpression::escape(fields.at(i))),
                                           QRegularExpression::CaseInsensitiveOption);
            if (named.match(why).hasMatch())
                slot = i;
        }
        // A slot filled only by a default has no map line, so only its caption is named.
        const qsizetype line = slot < 0 ? -1 : slotOf.indexOf(slot);
        const QString where = line >= 0 ? rowColumn(r, map.at(line))
                              : slot >= 0 ? QStringLiteral("第 %1 行“%2”").arg(r + 1).arg(caption(fields.at(slot)))
                                          : QStringLiteral("第 %1 行").arg(r + 1);
        // These are the duplicate-key texts of SQLite and PostgreSQL. A duplicate whose column was
        // found gets its own message with the value.
        const bool duplicate = why.contains(QLatin1String("UNIQUE constraint failed"), Qt::CaseInsensitive) ||
                               why.contains(QLatin1String("duplicate key value"), Qt::CaseInsensitive);
        if (duplicate && slot >= 0)
            throw Error(where + QStringLiteral("的值“%1”在数据库中已经有了（可能是导入时别的操作员刚写入的）。").arg(shown(values.at(bad).at(slot))) +
                        kNothingWritten);
        throw Error(where + QStringLiteral("写入时数据库报错：%1。").arg(why) + kNothingWritten);
    }
    // Every checked row was written, so the count is values.size(); report(total) fills the bar.
    result.inserted = int(values.size());
    report(total);
    return result;
}

Outcome ImportSheet(const sheet::Sheet &sheet, const Target &target, bool captionsWhenUnmapped, const Progress &progress)
{
    QList<MappingRow> rows = LoadMapping(target.gridId, target.table);
    // When asked, and when no row has a header, each field's caption stands in as its header.
    if (captionsWhenUnmapped && std::none_of(rows.cbegin(), rows.cend(), [](const MappingRow &r) { return !r.header.isEmpty(); }))
        for (MappingRow &r : rows)
            r.header = r.caption.trimmed();
    Outcome out;
    out.table = target.table;
    const QStringList headers = sheet.headers();
    // Fields that cannot be imported but whose header appears in the sheet are listed as unused.
    for (const MappingRow &r : rows)
        if (!r.importable && !r.header.isEmpty() && headers.contains(r.header))
            out.unused << r.caption;
    out.result = ImportRows(sheet, target, BuildMap(rows, headers), progress);
    return out;
}

QList<int> ImportGrids() { return {4, 9, 10, 41, 36, 25, 26}; }

Outcome ImportFile(int gridId, const QString &path, const QString &sheetName)
{
    // Only grids in ImportGrids are accepted; the message lists them.
    if (!ImportGrids().contains(gridId)) {
        QStringList grids;
        for (int g : ImportGrids())
            grids << QString::number(g);
        throw Error(QStringLiteral("网格 %1 不是导入的目标，可导入的网格：%2。").arg(gridId).arg(grids.join(QStringLiteral("、"))));
    }
    const Target target = TargetForGrid(gridId);
    const std::unique_ptr<sheet::Workbook> book = sheet::OpenWorkbook(path);
    const QStringList names = book->sheetNames();
    // With no sheet name the first sheet is read.
    int index = 0;
    if (!sheetName.isEmpty()) {
        index = int(names.indexOf(sheetName));
        if (index < 0)
            throw Error(QStringLiteral("文件“%1”中没有名为“%2”的工作表（有：%3）。")
                            .arg(QFileInfo(path).fileName(), sheetName, names.join(QStringLiteral("、"))));
    }
    // ImportSheet gets captions as fallback headers and no progress callback.
    return ImportSheet(book->read(index), target, true);
}

QString SummaryText(const Outcome &outcome)
{
    QString text = QStringLiteral("导入数据：%1条").arg(outcome.result.inserted);
    // Summary lines are joined with CR LF.
    if (outcome.result.skippedEmpty > 0)
        text += QStringLiteral("\r\n跳过 %1 个空行（对应的各列都没有值）。").arg(outcome.result.skippedEmpty);
    if (!outcome.unused.isEmpty())
        text += QStringLiteral("\r\n未导入：%1（不是数据表中保存的列）。").arg(outcome.unused.join(QStringLiteral("、")));
    return text;
}

} // namespace qx::import
