#include "Formula.h"
#include "Error.h"
#include "Schema.h"

#include <QSet>
#include <QSqlRecord>

namespace qx::formula {

namespace {

struct Token {
    enum Type { Space, Word, Number, String, Quoted, Symbol } type;
    QString text;
};

[[noreturn]] void refuse(const QString &source, const QString &why)
{
    throw Error(QStringLiteral("“%1”的计算公式有误：%2").arg(source, why));
}

// Words that would turn an expression into another statement or let it
// reach other tables.
const QSet<QString> &forbiddenWords()
{
    static const QSet<QString> words{
        QStringLiteral("select"),   QStringLiteral("insert"),    QStringLiteral("update"),   QStringLiteral("delete"),
        QStringLiteral("drop"),     QStringLiteral("alter"),     QStringLiteral("create"),   QStringLiteral("truncate"),
        QStringLiteral("attach"),   QStringLiteral("detach"),    QStringLiteral("pragma"),   QStringLiteral("vacuum"),
        QStringLiteral("reindex"),  QStringLiteral("analyze"),   QStringLiteral("grant"),    QStringLiteral("revoke"),
        QStringLiteral("exec"),     QStringLiteral("execute"),   QStringLiteral("union"),    QStringLiteral("intersect"),
        QStringLiteral("except"),   QStringLiteral("into"),      QStringLiteral("returning"), QStringLiteral("with"),
        QStringLiteral("begin"),    QStringLiteral("commit"),    QStringLiteral("rollback"), QStringLiteral("savepoint"),
        QStringLiteral("release"),  QStringLiteral("copy"),      QStringLiteral("call"),     QStringLiteral("do"),
        QStringLiteral("load_extension")};
    return words;
}

bool wordStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool wordPart(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

QList<Token> tokenize(const QString &text, const QString &source)
{
    QList<Token> out;
    int i = 0;
    const int n = text.size();
    int depth = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c.isSpace()) {
            int j = i;
            while (j < n && text.at(j).isSpace())
                ++j;
            out.push_back({Token::Space, QStringLiteral(" ")});
            i = j;
        } else if (wordStart(c)) {
            int j = i;
            while (j < n && wordPart(text.at(j)))
                ++j;
            out.push_back({Token::Word, text.mid(i, j - i)});
            i = j;
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && text.at(i + 1).isDigit())) {
            int j = i;
            while (j < n && (text.at(j).isDigit() || text.at(j) == QLatin1Char('.')))
                ++j;
            if (j < n && (text.at(j) == QLatin1Char('e') || text.at(j) == QLatin1Char('E'))) {
                int k = j + 1;
                if (k < n && (text.at(k) == QLatin1Char('+') || text.at(k) == QLatin1Char('-')))
                    ++k;
                if (k < n && text.at(k).isDigit()) {
                    j = k;
                    while (j < n && text.at(j).isDigit())
                        ++j;
                }
            }
            if (j < n && wordPart(text.at(j)))
                refuse(source, QStringLiteral("“%1”不是有效的数字或名称").arg(text.mid(i, j - i + 1)));
            out.push_back({Token::Number, text.mid(i, j - i)});
            i = j;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = i + 1;
            for (;;) {
                if (j >= n)
                    refuse(source, QStringLiteral("引号没有结束"));
                if (text.at(j) == c) {
                    if (j + 1 < n && text.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out.push_back({c == QLatin1Char('\'') ? Token::String : Token::Quoted, text.mid(i, j - i + 1)});
            i = j + 1;
        } else {
            const QString two = text.mid(i, 2);
            if (c == QLatin1Char(';'))
                refuse(source, QStringLiteral("不能包含分号“;”"));
            if (two == QLatin1String("--") || two == QLatin1String("/*") || two == QLatin1String("*/")
                || c == QLatin1Char('#'))
                refuse(source, QStringLiteral("不能包含注释符号"));
            if (c == QLatin1Char('\\') || c == QLatin1Char('$') || c == QLatin1Char('`') || c == QLatin1Char('[')
                || c == QLatin1Char(']') || c == QLatin1Char('{') || c == QLatin1Char('}') || c == QLatin1Char('?')
                || c == QLatin1Char(':') || c == QLatin1Char('@'))
                refuse(source, QStringLiteral("不能包含字符“%1”").arg(c));
            if (c.unicode() > 0x7f)
                refuse(source, QStringLiteral("必须使用英文半角字符（“%1”不是）").arg(c));
            if (c == QLatin1Char('('))
                ++depth;
            if (c == QLatin1Char(')') && --depth < 0)
                refuse(source, QStringLiteral("括号不匹配"));
            // Two-character operators stay one token.
            static const QStringList ops{QStringLiteral("<="), QStringLiteral(">="), QStringLiteral("<>"),
                                         QStringLiteral("!="), QStringLiteral("||"), QStringLiteral("==")};
            if (ops.contains(two)) {
                out.push_back({Token::Symbol, two});
                i += 2;
            } else {
                out.push_back({Token::Symbol, QString(c)});
                ++i;
            }
        }
    }
    if (depth != 0)
        refuse(source, QStringLiteral("括号不匹配"));
    return out;
}

// Splits at commas outside parentheses.
QList<QList<Token>> splitTopLevel(const QList<Token> &tokens)
{
    QList<QList<Token>> parts(1);
    int depth = 0;
    for (const Token &t : tokens) {
        if (t.type == Token::Symbol) {
            if (t.text == QLatin1String("("))
                ++depth;
            else if (t.text == QLatin1String(")"))
                --depth;
            else if (t.text == QLatin1String(",") && depth == 0) {
                parts.push_back({});
                continue;
            }
        }
        parts.back().push_back(t);
    }
    return parts;
}

QList<Token> trimmed(QList<Token> part)
{
    while (!part.isEmpty() && part.front().type == Token::Space)
        part.pop_front();
    while (!part.isEmpty() && part.back().type == Token::Space)
        part.pop_back();
    return part;
}

QString join(const QList<Token> &tokens)
{
    QString s;
    for (const Token &t : tokens)
        s += t.text;
    return s;
}

} // namespace

namespace {

// One checked part: for assignments its target column and expression.
struct Part {
    QString text;
    QString target; // empty unless a plain column name is assigned
    QString expression;
};

QList<Part> checkParts(const QString &text, Kind kind, const QString &source, const QString &table, const Names &names)
{
    if (text.trimmed().isEmpty())
        refuse(source, QStringLiteral("公式为空"));
    if (text.size() > 8000)
        refuse(source, QStringLiteral("公式太长"));
    QList<Token> tokens = tokenize(text, source);
    for (Token &t : tokens) {
        if (t.type != Token::Word)
            continue;
        const QString lower = t.text.toLower();
        if (forbiddenWords().contains(lower))
            refuse(source, QStringLiteral("不能使用“%1”").arg(t.text));
        auto it = names.constFind(lower);
        if (it != names.constEnd())
            t.text = it.value();
    }
    const QList<QList<Token>> parts = splitTopLevel(tokens);
    if (kind == Kind::Expression && parts.size() > 1)
        refuse(source, QStringLiteral("只能是一个表达式"));
    QList<Part> pieces;
    for (const QList<Token> &raw : parts) {
        const QList<Token> part = trimmed(raw);
        if (part.isEmpty())
            refuse(source, QStringLiteral("有空的部分（多余的逗号）"));
        if (kind == Kind::Assignments) {
            int k = 0;
            if (part.at(k).type != Token::Word && part.at(k).type != Token::Quoted)
                refuse(source, QStringLiteral("每一项必须是“字段=表达式”"));
            const QString target = part.at(k).text;
            ++k;
            while (k < part.size() && part.at(k).type == Token::Space)
                ++k;
            if (k >= part.size() || part.at(k).text != QLatin1String("="))
                refuse(source, QStringLiteral("每一项必须是“字段=表达式”"));
            if (trimmed(part.mid(k + 1)).isEmpty())
                refuse(source, QStringLiteral("“%1=”后面缺少表达式").arg(target));
            if (!table.isEmpty() && part.at(0).type == Token::Word && !Db::hasColumn(table, target))
                refuse(source, QStringLiteral("表“%1”中没有字段“%2”").arg(table, target));
            pieces.push_back({join(part), part.at(0).type == Token::Word ? target : QString(), join(trimmed(part.mid(k + 1)))});
            continue;
        }
        pieces.push_back({join(part), QString(), QString()});
    }
    return pieces;
}

// "and (<some target differs from its value>)" when every target is a
// number column of the delivered schema, so rows that already hold their
// values are not written again (a save's formula covers every line of the
// document but one line changed). Compared as the assignment would store
// it: SQLite applies the column's numeric affinity to the other side,
// PostgreSQL gets the cast the assignment makes. Otherwise empty: the
// update writes every chosen row.
QString changedRowsOnly(const QString &table, const QList<Part> &parts, Backend backend)
{
    const TableDef *def = SchemaRegistry::working().table(table);
    if (!def)
        return {};
    QStringList differs;
    for (const Part &p : parts) {
        const ColumnDef *c = p.target.isEmpty() ? nullptr : def->column(p.target);
        if (!c || (c->type != ColType::Int && c->type != ColType::Float))
            return {};
        if (backend == Backend::Postgres)
            differs << QStringLiteral("%1 is distinct from cast((%2) as %3)").arg(p.target, p.expression, schema::columnType(c->type, backend));
        else
            differs << QStringLiteral("%1 is not (%2)").arg(p.target, p.expression);
    }
    return differs.isEmpty() ? QString() : QStringLiteral(" and (%1)").arg(differs.join(QStringLiteral(" or ")));
}

} // namespace

QString check(const QString &text, Kind kind, const QString &source, const QString &table, const Names &names)
{
    QStringList pieces;
    for (const Part &p : checkParts(text, kind, source, table, names))
        pieces << p.text;
    return pieces.join(QStringLiteral(", "));
}

int update(const QString &table, const QString &assignments, const QString &where, const QVariantList &params,
           const QString &source, const Names &names, QSqlDatabase db)
{
    const QString t = Db::checkedTable(table, db);
    const QList<Part> parts = checkParts(assignments, Kind::Assignments, source, t, names);
    QStringList set;
    for (const Part &p : parts)
        set << p.text;
    const QString sql = QStringLiteral("update %1 set %2 where (%3)").arg(t, set.join(QStringLiteral(", ")), where)
        + changedRowsOnly(t, parts, Db::backend(db));
    QSqlQuery q = Query(sql, params, db);
    return q.numRowsAffected();
}

int assign(const QString &table, const QString &column, const QString &expression, const QString &where,
           const QVariantList &params, const QString &source, const Names &names, QSqlDatabase db)
{
    const QString t = Db::checkedTable(table, db);
    const QString c = Db::checkedColumn(table, column, db);
    const QString e = check(expression, Kind::Expression, source, QString(), names);
    QSqlQuery q = Query(QStringLiteral("update %1 set %2 = %3 where %4").arg(t, c, e, where), params, db);
    return q.numRowsAffected();
}

QVariantMap selectRow(const QString &table, const QString &selectList, const QString &where, const QVariantList &params,
                      const QString &source, const Names &names, QSqlDatabase db)
{
    const QString t = Db::checkedTable(table, db);
    const QString list = check(selectList, Kind::SelectList, source, QString(), names);
    QSqlQuery q = Query(QStringLiteral("select %1 from %2 where %3").arg(list, t, where), params, db);
    QVariantMap out;
    if (!q.next())
        return out;
    const QSqlRecord r = q.record();
    for (int i = 0; i < r.count(); ++i)
        out.insert(r.fieldName(i).toLower(), r.value(i));
    return out;
}

QVariant scalar(const QString &table, const QString &expression, const QString &where, const QVariantList &params,
                const QString &source, const Names &names, QSqlDatabase db)
{
    const QString t = Db::checkedTable(table, db);
    const QString e = check(expression, Kind::Expression, source, QString(), names);
    return QueryValue(QStringLiteral("select %1 from %2 where %3").arg(e, t, where), params, db);
}

} // namespace qx::formula
