#include "DataSet.h"
#include "Error.h"

#include <QCollator>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <algorithm>

namespace qx {

namespace {

// Canonical spelling and type of every column the system knows, so rows
// read from PostgreSQL (which folds names to lower case) and SQLite (which
// stores dates as text) look the same.
struct FieldInfo {
    QString name;
    ColType type;
};

const QHash<QString, FieldInfo> &knownFields()
{
    static const QHash<QString, FieldInfo> map = [] {
        QHash<QString, FieldInfo> m;
        for (const TableDef &t : SchemaRegistry::working().tables())
            for (const ColumnDef &c : t.columns)
                if (!m.contains(c.name.toLower()))
                    m.insert(c.name.toLower(), {c.name, c.type == ColType::Auto ? ColType::Int : c.type});
        return m;
    }();
    return map;
}

ColType typeFromMeta(int id)
{
    switch (id) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
        return ColType::Int;
    case QMetaType::Double:
    case QMetaType::Float:
        return ColType::Float;
    case QMetaType::Bool: return ColType::Bool;
    case QMetaType::QDate: return ColType::Date;
    case QMetaType::QDateTime: return ColType::DateTime;
    case QMetaType::QByteArray: return ColType::Blob;
    default: return ColType::Text;
    }
}

QRegularExpression likeToRegex(const QString &pattern)
{
    QString re;
    for (QChar c : pattern) {
        if (c == QLatin1Char('%'))
            re += QStringLiteral(".*");
        else if (c == QLatin1Char('_'))
            re += QLatin1Char('.');
        else
            re += QRegularExpression::escape(QString(c));
    }
    return QRegularExpression(QRegularExpression::anchoredPattern(re),
                              QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
}

int compareValues(const QVariant &a, const QVariant &b, const QCollator &collator)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString)
        return collator.compare(a.toString(), b.toString());
    const QPartialOrdering o = QVariant::compare(a, b);
    if (o == QPartialOrdering::Less)
        return -1;
    if (o == QPartialOrdering::Greater)
        return 1;
    if (o == QPartialOrdering::Equivalent)
        return 0;
    return collator.compare(a.toString(), b.toString());
}

bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a == b;
}

} // namespace

// A statement being read in batches on a reader connection of its own.
class DataSet::Reader {
public:
    Reader(const QString &sql, const QVariantList &params)
    {
        m_db = Db::acquireReader();
        m_name = m_db.connectionName();
        m_query = QSqlQuery(m_db);
        m_query.setForwardOnly(true);
        const Backend b = Db::backend(m_db);
        bool ok;
        if (params.isEmpty()) {
            ok = m_query.exec(sql);
        } else {
            ok = m_query.prepare(sql);
            for (const QVariant &v : params)
                m_query.addBindValue(dialect::bindValue(b, v));
            ok = ok && m_query.exec();
        }
        if (!ok) {
            const QString msg = m_query.lastError().databaseText().isEmpty() ? m_query.lastError().text() : m_query.lastError().databaseText();
            finish();
            throw Error(QStringLiteral("数据库操作失败：%1").arg(msg.trimmed()));
        }
    }
    ~Reader() { finish(); }
    QSqlQuery &query() { return m_query; }

private:
    void finish()
    {
        m_query = QSqlQuery();
        m_db = QSqlDatabase();
        if (!m_name.isEmpty())
            Db::releaseReader(m_name);
        m_name.clear();
    }
    QSqlDatabase m_db;
    QString m_name;
    QSqlQuery m_query;
};

DataSet::DataSet(QObject *parent) : QObject(parent) {}
DataSet::~DataSet() = default;

void DataSet::setQuery(const QString &sql, const QVariantList &params)
{
    m_sql = sql;
    m_params = params;
}

void DataSet::setParams(const QVariantList &params) { m_params = params; }

void DataSet::setUpdateTable(const QString &table, const QStringList &keyFields)
{
    m_table = table;
    m_keys = keyFields;
}

QVariant DataSet::normalise(ColType type, const QVariant &v)
{
    return schema::toColumnValue(type == ColType::Auto ? ColType::Int : type, v);
}

void DataSet::open()
{
    if (m_sql.isEmpty())
        throw Error(QStringLiteral("数据集没有查询语句。"));
    auto reader = std::make_unique<Reader>(m_sql, m_params);
    const QSqlRecord rec = reader->query().record();
    QStringList fields;
    std::vector<ColType> types;
    const TableDef *table = m_table.isEmpty() ? nullptr : SchemaRegistry::working().table(m_table);
    for (int i = 0; i < rec.count(); ++i) {
        QString name = rec.fieldName(i);
        ColType type = typeFromMeta(rec.field(i).metaType().id());
        if (const ColumnDef *c = table ? table->column(name) : nullptr) {
            name = c->name;
            type = c->type == ColType::Auto ? ColType::Int : c->type;
        } else {
            auto it = knownFields().constFind(name.toLower());
            if (it != knownFields().constEnd()) {
                name = it->name;
                type = it->type;
            }
        }
        fields << name;
        types.push_back(type);
    }
    if (m_state == State::Edit || m_state == State::Insert)
        cancel();
    resetRows();
    m_fields = fields;
    m_types = std::move(types);
    m_reader = std::move(reader);
    readBatch(m_batch);
    rebuildView(false);
    m_current = m_view.empty() ? -1 : 0;
    setState(State::Browse);
    emit opened();
    emit currentChanged(m_current);
}

void DataSet::close()
{
    if (m_state == State::Inactive)
        return;
    m_current = -1;
    resetRows();
    m_fields.clear();
    m_types.clear();
    setState(State::Inactive);
    emit closed();
}

void DataSet::resetRows()
{
    emit aboutToReset();
    m_reader.reset();
    m_rows.clear();
    m_deleted.clear();
    m_view.clear();
    m_buffer.clear();
    m_editing.reset();
    emit rowsReset();
}

void DataSet::refresh()
{
    QVariantList key;
    const bool hadCurrent = m_current >= 0 && !m_table.isEmpty() && !keyFields().isEmpty();
    if (hadCurrent)
        key = keyOf(*m_rows[m_view[m_current]]);
    const int oldRow = m_current;
    open();
    if (hadCurrent) {
        QVariantMap values;
        const QStringList keys = keyFields();
        for (int i = 0; i < keys.size(); ++i)
            values.insert(keys.at(i), key.value(i));
        if (findRow(values) >= 0) {
            locate(values);
            return;
        }
    }
    if (oldRow >= 0 && rowCount() > 0)
        makeCurrent(std::min(oldRow, rowCount() - 1), true);
}

int DataSet::fieldIndex(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

ColType DataSet::fieldType(int col) const
{
    return col >= 0 && col < static_cast<int>(m_types.size()) ? m_types[col] : ColType::Text;
}

void DataSet::readBatch(int n)
{
    if (!m_reader)
        return;
    QSqlQuery &q = m_reader->query();
    const int cols = fieldCount();
    const int firstView = rowCount();
    int read = 0;
    std::vector<RowPtr> fresh;
    fresh.reserve(static_cast<size_t>(std::min(n, 4096)));
    bool more = true;
    while (read < n) {
        if (!NextRow(q)) {
            more = false;
            break;
        }
        auto r = std::make_shared<Row>();
        r->values.reserve(cols);
        for (int c = 0; c < cols; ++c)
            r->values << normalise(m_types[c], q.value(c));
        r->original = r->values;
        fresh.push_back(std::move(r));
        ++read;
    }
    if (!more)
        m_reader.reset();
    if (fresh.empty())
        return;
    std::vector<int> added;
    for (RowPtr &r : fresh) {
        m_rows.push_back(std::move(r));
        if (passes(static_cast<int>(m_rows.size()) - 1))
            added.push_back(static_cast<int>(m_rows.size()) - 1);
    }
    if (added.empty())
        return;
    const int last = firstView + static_cast<int>(added.size()) - 1;
    emit aboutToFetch(firstView, last);
    m_view.insert(m_view.end(), added.begin(), added.end());
    emit rowsFetched(firstView, last);
}

void DataSet::fetchMore() { readBatch(m_batch); }

void DataSet::fetchAll()
{
    while (m_reader)
        readBatch(std::max(m_batch, 4096));
}

bool DataSet::passes(int sourceRow) const
{
    if (!m_filterField.isEmpty()) {
        const int col = fieldIndex(m_filterField);
        if (col >= 0 && !m_filterRe.match(m_rows[sourceRow]->values.at(col).toString()).hasMatch())
            return false;
    }
    return !m_rowFilter || m_rowFilter(*this, sourceRow);
}

void DataSet::rebuildView(bool keepCurrent)
{
    RowPtr current = keepCurrent && m_current >= 0 ? m_rows[m_view[m_current]] : nullptr;
    emit aboutToReset();
    m_view.clear();
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (passes(static_cast<int>(i)))
            m_view.push_back(static_cast<int>(i));
    if (!m_sort.isEmpty()) {
        QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
        collator.setNumericMode(true);
        std::stable_sort(m_view.begin(), m_view.end(), [&](int a, int b) {
            for (const SortKey &k : m_sort) {
                const int c = compareValues(m_rows[a]->values.value(k.col), m_rows[b]->values.value(k.col), collator);
                if (c != 0)
                    return k.ascending ? c < 0 : c > 0;
            }
            return false;
        });
    }
    emit rowsReset();
    if (keepCurrent) {
        int row = -1;
        if (current)
            for (size_t i = 0; i < m_view.size(); ++i)
                if (m_rows[m_view[i]] == current)
                    row = static_cast<int>(i);
        if (row < 0 && !m_view.empty())
            row = 0;
        m_current = row;
        emit currentChanged(m_current);
    }
}

QVariant DataSet::value(int row, int col) const
{
    if (row < 0 || row >= rowCount() || col < 0 || col >= fieldCount())
        return {};
    const RowPtr &r = m_rows[m_view[row]];
    if (m_editing && r == m_editing)
        return m_buffer.value(col);
    return r->values.value(col);
}

QVariant DataSet::value(int row, const QString &field) const { return value(row, fieldIndex(field)); }

QVariant DataSet::sourceValue(int sourceRow, int col) const
{
    if (sourceRow < 0 || sourceRow >= static_cast<int>(m_rows.size()))
        return {};
    return m_rows[sourceRow]->values.value(col);
}

DataSet::RowStatus DataSet::rowStatus(int row) const
{
    if (row < 0 || row >= rowCount())
        return RowStatus::Unchanged;
    return m_rows[m_view[row]]->status;
}

void DataSet::makeCurrent(int row, bool force)
{
    if (row == m_current && !force)
        return;
    m_current = row;
    emit currentChanged(m_current);
}

void DataSet::setCurrentRow(int row)
{
    if (m_state == State::Inactive)
        return;
    while (row >= rowCount() && canFetchMore())
        fetchMore();
    if (row >= rowCount())
        row = rowCount() - 1;
    if (row < 0 && rowCount() > 0)
        row = 0;
    if (row == m_current)
        return;
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    makeCurrent(row);
}

void DataSet::first() { setCurrentRow(0); }
void DataSet::prior() { setCurrentRow(std::max(0, m_current - 1)); }
void DataSet::next() { setCurrentRow(m_current + 1); }
void DataSet::last()
{
    fetchAll();
    setCurrentRow(rowCount() - 1);
}

QVariant DataSet::field(int col) const
{
    if (m_current < 0)
        return {};
    return value(m_current, col);
}

QVariant DataSet::field(const QString &name) const { return field(fieldIndex(name)); }

void DataSet::setField(int col, const QVariant &v)
{
    if (col < 0 || col >= fieldCount())
        throw Error(QStringLiteral("数据集中没有该字段。"));
    if (m_state != State::Edit && m_state != State::Insert)
        throw Error(QStringLiteral("当前记录不在编辑状态。"));
    const QVariant value = normalise(m_types[col], v.typeId() == QMetaType::QString && v.toString().isEmpty() && m_types[col] != ColType::Text && m_types[col] != ColType::Memo ? QVariant() : v);
    if (sameValue(m_buffer.value(col), value) && m_buffer.value(col).typeId() == value.typeId())
        return;
    m_buffer[col] = value;
    emit valueChanged(m_current, col);
}

void DataSet::setField(const QString &name, const QVariant &v)
{
    const int col = fieldIndex(name);
    if (col < 0)
        throw Error(QStringLiteral("数据集中没有字段“%1”。").arg(name));
    setField(col, v);
}

void DataSet::setValue(int row, int col, const QVariant &v)
{
    if (row != m_current)
        setCurrentRow(row);
    if (m_state == State::Browse)
        edit();
    setField(col, v);
}

void DataSet::setState(State s)
{
    if (s == m_state)
        return;
    m_state = s;
    emit stateChanged(s);
}

DataSet::RowPtr DataSet::newRow() const
{
    auto r = std::make_shared<Row>();
    for (int c = 0; c < fieldCount(); ++c)
        r->values << QVariant();
    r->status = RowStatus::Inserted;
    return r;
}

void DataSet::append()
{
    if (m_state == State::Inactive)
        throw Error(QStringLiteral("数据集尚未打开。"));
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    fetchAll();
    RowPtr r = newRow();
    m_rows.push_back(r);
    const int row = rowCount();
    emit aboutToInsertRow(row);
    m_view.push_back(static_cast<int>(m_rows.size()) - 1);
    emit rowInserted(row);
    m_editing = r;
    m_buffer = r->values;
    makeCurrent(row);
    setState(State::Insert);
}

void DataSet::insert()
{
    if (m_current < 0 || m_current >= rowCount()) {
        append();
        return;
    }
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    fetchAll();
    RowPtr r = newRow();
    const int row = m_current;
    const int source = m_view[row];
    m_rows.insert(m_rows.begin() + source, r);
    for (int &v : m_view)
        if (v >= source)
            ++v;
    emit aboutToInsertRow(row);
    m_view.insert(m_view.begin() + row, source);
    emit rowInserted(row);
    m_editing = r;
    m_buffer = r->values;
    makeCurrent(row, true);
    setState(State::Insert);
}

void DataSet::edit()
{
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    if (m_current < 0)
        throw Error(QStringLiteral("没有可以编辑的记录。"));
    m_editing = m_rows[m_view[m_current]];
    m_buffer = m_editing->values;
    setState(State::Edit);
}

void DataSet::post()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    if (!m_editing) {
        setState(State::Browse);
        return;
    }
    emit beforePost(); // a check may throw and keep the row in edit
    Row &r = *m_editing;
    bool changed = false;
    for (int c = 0; c < m_buffer.size(); ++c)
        if (!sameValue(r.values.value(c), m_buffer.at(c)) || r.values.value(c).typeId() != m_buffer.at(c).typeId())
            changed = true;
    r.values = m_buffer;
    if (changed && r.status == RowStatus::Unchanged)
        r.status = RowStatus::Modified;
    m_editing.reset();
    m_buffer.clear();
    setState(State::Browse);
}

void DataSet::cancel()
{
    if (m_state == State::Insert && m_editing) {
        RowPtr r = m_editing;
        m_editing.reset();
        m_buffer.clear();
        // Browse before the row goes: views react to the removal by moving
        // the current row, which must not try to post this one.
        setState(State::Browse);
        const int source = sourceIndexOf(r);
        const auto vit = std::find(m_view.begin(), m_view.end(), source);
        const int row = static_cast<int>(vit - m_view.begin());
        if (vit != m_view.end()) {
            emit aboutToRemoveRow(row);
            m_view.erase(vit);
            for (int &v : m_view)
                if (v > source)
                    --v;
            m_rows.erase(m_rows.begin() + source);
            emit rowRemoved(row);
        }
        makeCurrent(std::min(row, rowCount() - 1), true);
        return;
    }
    if (m_state == State::Edit) {
        const int row = m_current;
        m_editing.reset();
        m_buffer.clear();
        setState(State::Browse);
        for (int c = 0; c < fieldCount(); ++c)
            emit valueChanged(row, c);
    }
}

int DataSet::sourceIndexOf(const RowPtr &r) const
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i] == r)
            return static_cast<int>(i);
    return -1;
}

void DataSet::deleteRow()
{
    if (m_current < 0)
        return;
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_state == State::Edit) {
        m_editing.reset();
        m_buffer.clear();
        setState(State::Browse);
    }
    const int row = m_current;
    const int source = m_view[row];
    RowPtr r = m_rows[source];
    emit aboutToRemoveRow(row);
    m_view.erase(m_view.begin() + row);
    for (int &v : m_view)
        if (v > source)
            --v;
    m_rows.erase(m_rows.begin() + source);
    if (r->status != RowStatus::Inserted)
        m_deleted.push_back(r);
    emit rowRemoved(row);
    makeCurrent(std::min(row, rowCount() - 1), true);
}

void DataSet::swapRows(int a, int b)
{
    if (a < 0 || a >= rowCount() || b < 0 || b >= rowCount() || a == b)
        return;
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    std::swap(m_rows[m_view[a]], m_rows[m_view[b]]);
    for (int c = 0; c < fieldCount(); ++c) {
        emit valueChanged(a, c);
        emit valueChanged(b, c);
    }
    if (m_current == a)
        makeCurrent(b);
    else if (m_current == b)
        makeCurrent(a);
}

bool DataSet::hasPendingChanges() const
{
    if (!m_deleted.empty() || m_state == State::Edit || m_state == State::Insert)
        return true;
    for (const RowPtr &r : m_rows)
        if (r->status != RowStatus::Unchanged)
            return true;
    return false;
}

QStringList DataSet::keyFields() const
{
    if (!m_keys.isEmpty())
        return m_keys;
    if (const TableDef *t = SchemaRegistry::working().table(m_table))
        if (!t->autoColumn().isEmpty())
            return {t->autoColumn()};
    return {};
}

QVariantList DataSet::keyOf(const Row &r) const
{
    QVariantList out;
    for (const QString &k : keyFields())
        out << r.original.value(fieldIndex(k));
    return out;
}

void DataSet::writePending(QSqlDatabase db, std::vector<std::pair<RowPtr, QVariantList>> &newKeys)
{
    if (m_table.isEmpty())
        throw Error(QStringLiteral("数据集没有指定保存的表。"));
    const QString table = Db::checkedTable(m_table, db);
    const QStringList keys = keyFields();
    const TableDef *def = SchemaRegistry::working().table(m_table);
    const QString autoCol = def ? def->autoColumn() : QString();
    for (const QString &k : keys)
        if (fieldIndex(k) < 0)
            throw Error(QStringLiteral("数据集中没有主键字段“%1”。").arg(k));

    auto whereKey = [&](const Row &r, QVariantList &params) {
        QStringList parts;
        for (const QString &k : keys) {
            const QVariant v = r.original.value(fieldIndex(k));
            if (v.isNull()) {
                parts << Db::checkedColumn(table, k, db) + QStringLiteral(" is null");
            } else {
                parts << Db::checkedColumn(table, k, db) + QStringLiteral(" = ?");
                params << v;
            }
        }
        return parts.join(QStringLiteral(" and "));
    };
    // Columns of the data set that the table really has.
    std::vector<int> writable;
    for (int c = 0; c < fieldCount(); ++c)
        if (Db::hasColumn(table, m_fields.at(c), db))
            writable.push_back(c);

    if ((!m_deleted.empty()) && keys.isEmpty())
        throw Error(QStringLiteral("表“%1”没有主键，无法删除记录。").arg(table));
    for (const RowPtr &r : m_deleted) {
        QVariantList params;
        const QString where = whereKey(*r, params);
        Query(QStringLiteral("delete from %1 where %2").arg(table, where), params, db);
    }
    for (const RowPtr &r : m_rows) {
        if (r->status == RowStatus::Modified) {
            if (keys.isEmpty())
                throw Error(QStringLiteral("表“%1”没有主键，无法保存修改。").arg(table));
            QStringList sets;
            QVariantList params;
            for (int c : writable) {
                if (m_fields.at(c).compare(autoCol, Qt::CaseInsensitive) == 0)
                    continue;
                if (sameValue(r->values.at(c), r->original.at(c)) && r->values.at(c).typeId() == r->original.at(c).typeId())
                    continue;
                sets << m_fields.at(c) + QStringLiteral(" = ?");
                params << r->values.at(c);
            }
            if (sets.isEmpty())
                continue;
            const QString where = whereKey(*r, params);
            QSqlQuery q = Query(QStringLiteral("update %1 set %2 where %3").arg(table, sets.join(QStringLiteral(", ")), where), params, db);
            if (q.numRowsAffected() == 0)
                throw Error(QStringLiteral("要保存的记录已被其他操作员删除，请刷新后再试。"));
        } else if (r->status == RowStatus::Inserted) {
            QVariantMap values;
            for (int c : writable) {
                if (m_fields.at(c).compare(autoCol, Qt::CaseInsensitive) == 0 && r->values.at(c).isNull())
                    continue;
                values.insert(m_fields.at(c), r->values.at(c));
            }
            const qint64 id = InsertRow(table, values, db);
            QVariantList assigned;
            if (!autoCol.isEmpty() && fieldIndex(autoCol) >= 0 && r->values.at(fieldIndex(autoCol)).isNull())
                assigned << id;
            newKeys.emplace_back(r, assigned);
        }
    }
}

void DataSet::acceptPending(const std::vector<std::pair<RowPtr, QVariantList>> &newKeys)
{
    const TableDef *def = SchemaRegistry::working().table(m_table);
    const int autoIdx = def && !def->autoColumn().isEmpty() ? fieldIndex(def->autoColumn()) : -1;
    for (const auto &[row, key] : newKeys) {
        if (autoIdx >= 0 && !key.isEmpty()) {
            row->values[autoIdx] = key.first();
            const int source = sourceIndexOf(row);
            for (size_t v = 0; v < m_view.size(); ++v)
                if (m_view[v] == source)
                    emit valueChanged(static_cast<int>(v), autoIdx);
        }
    }
    for (const RowPtr &r : m_rows) {
        r->original = r->values;
        r->status = RowStatus::Unchanged;
    }
    m_deleted.clear();
}

void DataSet::applyUpdates() { applyAll({this}); }

void DataSet::applyAll(const QList<DataSet *> &sets)
{
    for (DataSet *d : sets)
        d->post();
    QSqlDatabase db = Db::working();
    std::vector<std::vector<std::pair<RowPtr, QVariantList>>> keys(static_cast<size_t>(sets.size()));
    {
        Transaction tx(db);
        for (int i = 0; i < sets.size(); ++i)
            sets[i]->writePending(db, keys[static_cast<size_t>(i)]);
        tx.commit();
    }
    for (int i = 0; i < sets.size(); ++i)
        sets[i]->acceptPending(keys[static_cast<size_t>(i)]);
}

void DataSet::cancelUpdates()
{
    if (m_state == State::Edit || m_state == State::Insert)
        cancel();
    std::vector<RowPtr> kept;
    for (const RowPtr &r : m_rows) {
        if (r->status == RowStatus::Inserted)
            continue;
        r->values = r->original;
        r->status = RowStatus::Unchanged;
        kept.push_back(r);
    }
    for (const RowPtr &r : m_deleted) {
        kept.push_back(r);
    }
    m_deleted.clear();
    m_rows = std::move(kept);
    rebuildView(true);
}

int DataSet::findRow(const QVariantMap &values)
{
    std::vector<std::pair<int, QVariant>> cond;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const int c = fieldIndex(it.key());
        if (c < 0)
            return -1;
        cond.emplace_back(c, normalise(m_types[c], it.value()));
    }
    int row = 0;
    for (;;) {
        for (; row < rowCount(); ++row) {
            bool all = true;
            for (const auto &[c, v] : cond)
                if (!sameValue(value(row, c), v)) {
                    all = false;
                    break;
                }
            if (all)
                return row;
        }
        if (!canFetchMore())
            return -1;
        fetchMore();
    }
}

bool DataSet::locate(const QVariantMap &values)
{
    const int row = findRow(values);
    if (row < 0)
        return false;
    setCurrentRow(row);
    return true;
}

void DataSet::setFilter(const QString &field, const QString &likePattern)
{
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    m_filterField = field;
    m_filterPattern = likePattern;
    m_filterRe = likeToRegex(likePattern);
    rebuildView(true);
}

void DataSet::setRowFilter(RowPredicate predicate)
{
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    m_rowFilter = std::move(predicate);
    rebuildView(true);
}

void DataSet::clearFilter()
{
    m_filterField.clear();
    m_filterPattern.clear();
    m_rowFilter = nullptr;
    rebuildView(true);
}

void DataSet::sortBy(const QList<SortKey> &keys)
{
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    if (!keys.isEmpty())
        fetchAll();
    m_sort = keys;
    rebuildView(true);
}

double DataSet::sum(const QString &fieldName)
{
    const int col = fieldIndex(fieldName);
    if (col < 0)
        return 0;
    const bool filtered = !m_filterField.isEmpty() || m_rowFilter;
    if (canFetchMore() && !filtered && !hasPendingChanges()) {
        // Not every row is read yet: let the database add them up.
        const QString f = dialect::identifier(m_fields.at(col));
        return QueryValue(QStringLiteral("select sum(%1) from (%2) quovix_sum").arg(f, m_sql), m_params).toDouble();
    }
    if (canFetchMore())
        fetchAll();
    double total = 0;
    for (int r = 0; r < rowCount(); ++r)
        total += value(r, col).toDouble();
    return total;
}

// ---------------------------------------------------------------- model

DataSetModel::DataSetModel(DataSet *data, QObject *parent) : QAbstractTableModel(parent), m_data(data)
{
    connect(data, &DataSet::aboutToReset, this, [this] { beginResetModel(); });
    connect(data, &DataSet::rowsReset, this, [this] { endResetModel(); });
    connect(data, &DataSet::aboutToFetch, this, [this](int f, int l) { beginInsertRows({}, f, l); });
    connect(data, &DataSet::rowsFetched, this, [this] { endInsertRows(); });
    connect(data, &DataSet::aboutToInsertRow, this, [this](int r) { beginInsertRows({}, r, r); });
    connect(data, &DataSet::rowInserted, this, [this] { endInsertRows(); });
    connect(data, &DataSet::aboutToRemoveRow, this, [this](int r) { beginRemoveRows({}, r, r); });
    connect(data, &DataSet::rowRemoved, this, [this] { endRemoveRows(); });
    connect(data, &DataSet::valueChanged, this, [this](int r, int c) { emit dataChanged(index(r, c), index(r, c)); });
    connect(data, &DataSet::opened, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

int DataSetModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_data->rowCount(); }
int DataSetModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_data->fieldCount(); }

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole || role == RawValueRole)
        return m_data->value(index.row(), index.column());
    return {};
}

bool DataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || m_readOnly)
        return false;
    m_data->setValue(index.row(), index.column(), value);
    return true;
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && (role == Qt::DisplayRole || role == FieldNameRole))
        return m_data->fieldNames().value(section);
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return section + 1;
    return {};
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!m_readOnly)
        f |= Qt::ItemIsEditable;
    return f;
}

bool DataSetModel::canFetchMore(const QModelIndex &parent) const { return !parent.isValid() && m_data->canFetchMore(); }
void DataSetModel::fetchMore(const QModelIndex &parent)
{
    if (!parent.isValid())
        m_data->fetchMore();
}

} // namespace qx
