/*
 * Turns a formula text into a checked, typed tree over one table and writes SQL from that tree for
 * SQLite or PostgreSQL. Lexer cuts the text into names, integers, decimals, single-quoted texts
 * and symbols. It refuses comments, double quotes, semicolons, prefixed names and non-ASCII
 * characters. Parser reads those tokens by recursive descent (or, and, not, comparison,
 * concatenation, sums, products, unary sign, primary), resolves each name to a real column through
 * Names and findColumn, and gives every node a value type. It refuses conditions used as values
 * and mixed kinds of value. parse makes the whole-text checks before the Parser runs. sql then
 * walks the tree and appends each literal to the bound list in the order its '?' appears, so a
 * caller's own parameters must come after. Every refusal is a Fault carrying the character index.
 */
#include "FormulaGrammar.h"
#include "Error.h"

#include <QSet>
#include <QSqlField>
#include <QSqlRecord>
#include <climits>
#include <optional>

namespace qx::formula::grammar {

namespace {

// Turns a UTF-16 literal into a QString; every user message in this file is written through it.
QString s(const char16_t *text) { return QString::fromUtf16(text); }

// A fault of the text as a whole: the Fault's index is -1, so an editor has no place to put the
// cursor.
[[noreturn]] void refuse(const QString &source, const QString &why)
{
    throw Fault(s(u"%1有误：%2。").arg(source, why), -1);
}

// ---------------------------------------------------------------- tokens

struct Tok {
    // End is returned once the input is used up; its pos is then the text's length after trailing
    // spaces.
    enum T { End, Name, Int, Dec, Str, Sym } t = End;
    QString text; // a string literal's value, otherwise as written
    int pos = 0;
};

// ASCII letters and underscore only, so a non-ASCII letter never starts a name and falls through
// to the character refusal at the end of next().
bool letter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_'; }
bool digit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Holds references to the text and the source name, so both must outlive the lexer; m_i is the
// index of the first unread UTF-16 unit.
class Lexer {
public:
    Lexer(const QString &text, const QString &source) : m_s(text), m_source(source) {}

    [[noreturn]] void fail(int index, const QString &why) const { refuseAt(m_source, m_s, index, why); }

    // Each call either returns one token and moves m_i past it, or throws; it never skips a
    // character it cannot read.
    Tok next()
    {
        const int n = m_s.size();
        while (m_i < n && m_s.at(m_i).isSpace())
            ++m_i;
        Tok t;
        t.pos = m_i;
        if (m_i >= n)
            return t;
        // at() gives NUL past the end, so the look-ahead below needs no bounds checks.
        const char16_t c = at(m_i);
        if (letter(c)) {
            int j = m_i;
            while (letter(at(j)) || digit(at(j)))
                ++j;
            // A dot right after a name marks a prefixed name such as "t.col"; the whole prefixed
            // run is quoted in the refusal, and the fault points at its start.
            if (at(j) == u'.') {
                int k = j + 1;
                while (letter(at(k)) || digit(at(k)))
                    ++k;
                fail(m_i, s(u"不能使用带前缀的名称“%1”，只能直接写本表的字段名").arg(m_s.mid(m_i, k - m_i)));
            }
            // A quote or '&' glued to the end of a name is refused with the name and that
            // character shown.
            if (at(j) == u'\'' || at(j) == u'"' || at(j) == u'&')
                fail(m_i, s(u"不能使用“%1”这样的特殊写法").arg(m_s.mid(m_i, j - m_i + 1)));
            // The length is counted in UTF-16 units, which equal characters here because names are
            // ASCII only.
            if (j - m_i > 63)
                fail(m_i, s(u"名称太长"));
            return take(t, Tok::Name, m_s.mid(m_i, j - m_i), j);
        }
        // A leading dot counts only when a digit follows, so ".5" is a number while a lone "."
        // reaches the character refusal.
        if (digit(c) || (c == u'.' && digit(at(m_i + 1)))) {
            int j = m_i;
            bool decimal = false;
            while (digit(at(j)))
                ++j;
            if (at(j) == u'.') {
                decimal = true;
                ++j;
                while (digit(at(j)))
                    ++j;
            }
            // The exponent is taken only when digits follow it. In "2e" j stays on the 'e', and
            // the glued-letter check below refuses "2e"; "1.5e3" and "3e2" both become Dec tokens,
            // "12" an Int.
            if (at(j) == u'e' || at(j) == u'E') {
                int k = j + 1;
                if (at(k) == u'+' || at(k) == u'-')
                    ++k;
                if (digit(at(k))) {
                    decimal = true;
                    j = k;
                    while (digit(at(j)))
                        ++j;
                }
            }
            // A number run straight into letters, digits or a dot ("12ab", "1.2.3") is refused
            // with the whole run shown.
            if (letter(at(j)) || digit(at(j)) || at(j) == u'.') {
                int k = j;
                while (letter(at(k)) || digit(at(k)) || at(k) == u'.')
                    ++k;
                fail(m_i, s(u"“%1”不是有效的数字").arg(m_s.mid(m_i, k - m_i)));
            }
            return take(t, decimal ? Tok::Dec : Tok::Int, m_s.mid(m_i, j - m_i), j);
        }
        // Inside single quotes a doubled quote stands for one: "'it''s'" gives the value it's. The
        // token text is the unescaped value. An unclosed quote is refused at the opening quote.
        if (c == u'\'') {
            QString value;
            int j = m_i + 1;
            for (;;) {
                if (j >= n)
                    fail(m_i, s(u"单引号没有结束"));
                // A quote followed by another quote is an escaped quote: j moves over the first
                // one and the second one is added to the value.
                if (at(j) == u'\'') {
                    if (at(j + 1) != u'\'')
                        break;
                    ++j;
                }
                value += m_s.at(j);
                ++j;
            }
            // j is on the closing quote, so scanning resumes just after it.
            return take(t, Tok::Str, value, j + 1);
        }
        // d is the character after c, or NUL at the end; it tells one-character symbols from
        // two-character ones.
        const char16_t d = at(m_i + 1);
        switch (c) {
        // fail never returns, so each refusing case needs no break.
        case u'"': fail(m_i, s(u"不能使用双引号：字段名直接书写，文字写在单引号中"));
        case u';': fail(m_i, s(u"不能使用分号“;”"));
        // A lone '-' is a symbol; "--" would begin a comment and is refused.
        case u'-':
            if (d == u'-')
                fail(m_i, s(u"不能使用注释“--”"));
            return sym(t, 1);
        case u'/':
            if (d == u'*')
                fail(m_i, s(u"不能使用注释“/*”"));
            return sym(t, 1);
        case u'*':
            if (d == u'/')
                fail(m_i, s(u"不能使用注释结束符“*/”"));
            return sym(t, 1);
        // Only "||" is a symbol; a single '|' falls to the character refusal below.
        case u'|':
            if (d == u'|')
                return sym(t, 2);
            break;
        // "<=" and "<>" are read as one symbol, and so is ">=" below; '<' or '>' alone is one
        // character.
        case u'<': return sym(t, d == u'=' || d == u'>' ? 2 : 1);
        case u'>': return sym(t, d == u'=' ? 2 : 1);
        // '!' is accepted only as the start of "!="; the parser reads it as "<>".
        case u'!':
            if (d == u'=')
                return sym(t, 2);
            break;
        case u'=':
        case u'(':
        case u')':
        case u',':
        case u'+': return sym(t, 1);
        default: break;
        }
        // A surrogate pair is taken whole, so the message shows the full character and not half of
        // it.
        const QString ch = m_s.at(m_i).isHighSurrogate() ? m_s.mid(m_i, 2) : m_s.mid(m_i, 1);
        // Any character beyond ASCII (full-width punctuation, for one) gets its own message; an
        // ASCII character that is no part of the grammar gets the plain refusal.
        if (c > 0x7f)
            fail(m_i, s(u"必须使用英文半角字符（“%1”不是）").arg(ch));
        fail(m_i, s(u"不能使用字符“%1”").arg(ch));
    }

private:
    char16_t at(int k) const { return k < m_s.size() ? m_s.at(k).unicode() : u'\0'; }
    // Sets the token's kind and text and moves the read position to `end`, which every branch of
    // next() computes itself.
    Tok take(Tok &t, Tok::T type, const QString &text, int end)
    {
        t.t = type;
        t.text = text;
        m_i = end;
        return t;
    }
    Tok sym(Tok &t, int len) { return take(t, Tok::Sym, m_s.mid(m_i, len), m_i + len); }

    const QString &m_s;
    const QString &m_source;
    int m_i = 0;
};

// ---------------------------------------------------------------- names

struct Column {
    // Spelt by dialect::identifier from the schema's or the database's own name, so the SQL uses
    // the column's real spelling whatever case the user typed.
    QString name;
    ColType type = ColType::Text;
};

} // namespace

// Auto columns are typed as Int for computing; run() refuses them as assignment targets on its
// own. Memo counts as Text.
VType typeOf(ColType t)
{
    switch (t) {
    case ColType::Auto:
    case ColType::Int: return VType::Int;
    case ColType::Float: return VType::Float;
    case ColType::Bool: return VType::Bool;
    case ColType::Text:
    case ColType::Memo: return VType::Text;
    case ColType::Date: return VType::Date;
    case ColType::DateTime: return VType::DateTime;
    case ColType::Blob: return VType::Blob;
    }
    // Reached only for a value outside the enumeration.
    return VType::Unknown;
}

namespace {

// A column the database really has, spelt and typed as the delivered
// schema says; a column the firm's database has beyond it, as the
// database says.
std::optional<Column> findColumn(const QString &table, const QString &name, QSqlDatabase db)
{
    // The database is asked first, so a column the schema lists but the database lacks is never
    // found.
    if (!Db::hasColumn(table, name, db))
        return std::nullopt;
    // When the schema knows the column, its spelling and type are used without reading the
    // database record.
    if (const TableDef *def = SchemaRegistry::working().table(table))
        if (const ColumnDef *c = def->column(name))
            return Column{dialect::identifier(c->name), c->type};
    // The record is fetched again under the lower-case table name when the first lookup gives an
    // empty record.
    QSqlRecord rec = db.record(table);
    if (rec.isEmpty())
        rec = db.record(table.toLower());
    const int i = rec.indexOf(name);
    if (i < 0)
        return std::nullopt;
    const QSqlField f = rec.field(i);
    Column c{dialect::identifier(f.name()), ColType::Text};
    // Only these metatypes give a type; strings and everything else stay Text.
    switch (f.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: c.type = ColType::Int; break;
    case QMetaType::Double: c.type = ColType::Float; break;
    case QMetaType::Bool: c.type = ColType::Bool; break;
    case QMetaType::QDate: c.type = ColType::Date; break;
    case QMetaType::QDateTime: c.type = ColType::DateTime; break;
    case QMetaType::QByteArray: c.type = ColType::Blob; break;
    default: break;
    }
    return c;
}

// Words of SQL that are no part of a formula: said by name, not as an
// unknown column.
const QSet<QString> &sqlWords()
{
    // Lower-case entries; callers compare lowered text. The set serves only the messages: such a
    // word is reported as forbidden instead of as an unknown column, and primary() still accepts a
    // real column that has one of these names.
    static const QSet<QString> w{
        QStringLiteral("select"), QStringLiteral("from"),     QStringLiteral("where"),    QStringLiteral("join"),
        QStringLiteral("union"),  QStringLiteral("intersect"), QStringLiteral("except"),  QStringLiteral("insert"),
        QStringLiteral("update"), QStringLiteral("delete"),   QStringLiteral("drop"),     QStringLiteral("alter"),
        QStringLiteral("create"), QStringLiteral("truncate"), QStringLiteral("into"),     QStringLiteral("values"),
        QStringLiteral("set"),    QStringLiteral("group"),    QStringLiteral("order"),    QStringLiteral("by"),
        QStringLiteral("having"), QStringLiteral("limit"),    QStringLiteral("offset"),   QStringLiteral("returning"),
        QStringLiteral("with"),   QStringLiteral("exec"),     QStringLiteral("execute"),  QStringLiteral("copy"),
        QStringLiteral("grant"),  QStringLiteral("revoke"),   QStringLiteral("attach"),   QStringLiteral("detach"),
        QStringLiteral("pragma"), QStringLiteral("begin"),    QStringLiteral("commit"),   QStringLiteral("rollback"),
        QStringLiteral("distinct"), QStringLiteral("all"),    QStringLiteral("exists"),   QStringLiteral("in"),
        QStringLiteral("like"),   QStringLiteral("ilike"),    QStringLiteral("glob"),     QStringLiteral("regexp"),
        QStringLiteral("between"), QStringLiteral("cast"),    QStringLiteral("over"),     QStringLiteral("collate"),
        QStringLiteral("escape"), QStringLiteral("using"),    QStringLiteral("on"),       QStringLiteral("table"),
        QStringLiteral("do"),     QStringLiteral("call"),     QStringLiteral("true"),     QStringLiteral("false"),
        QStringLiteral("left"),   QStringLiteral("right"),    QStringLiteral("inner"),    QStringLiteral("outer"),
        QStringLiteral("cross"),  QStringLiteral("natural"),  QStringLiteral("vacuum"),   QStringLiteral("analyze")};
    return w;
}

// Our own words: never a column.
const QSet<QString> &keywords()
{
    // Lower-case words the parser itself reads; primary() never takes them for a column.
    static const QSet<QString> w{QStringLiteral("and"),  QStringLiteral("or"),   QStringLiteral("not"),  QStringLiteral("case"),
                                 QStringLiteral("when"), QStringLiteral("then"), QStringLiteral("else"), QStringLiteral("end"),
                                 QStringLiteral("is"),   QStringLiteral("null"), QStringLiteral("as")};
    return w;
}

// Type of the first node with a known type among from, from+step, …; called with (1, 2) it reads
// only the results of a case and skips its conditions.
VType firstKnown(const std::vector<Node> &nodes, size_t from = 0, size_t step = 1)
{
    for (size_t i = from; i < nodes.size(); i += step)
        if (nodes[i].type != VType::Unknown)
            return nodes[i].type;
    return VType::Unknown;
}

// Kinds of value the two back ends agree to mix: within a kind they
// convert alike; across kinds SQLite converts and PostgreSQL refuses.
enum class Cat { Unknown, Number, Text, Date, Bool, Blob };

// Int and Float share one kind and so do Date and DateTime, so a Float value may go into an Int
// column and a date may be compared with a date-time.
Cat cat(VType t)
{
    switch (t) {
    case VType::Int:
    case VType::Float: return Cat::Number;
    case VType::Text: return Cat::Text;
    case VType::Date:
    case VType::DateTime: return Cat::Date;
    case VType::Bool: return Cat::Bool;
    case VType::Blob: return Cat::Blob;
    case VType::Unknown: break;
    }
    return Cat::Unknown;
}

// Names a kind in messages; Unknown gets the generic word.
QString catName(Cat c)
{
    switch (c) {
    case Cat::Number: return s(u"数字");
    case Cat::Text: return s(u"文字");
    case Cat::Date: return s(u"日期");
    case Cat::Bool: return s(u"是非值");
    case Cat::Blob: return s(u"图片");
    case Cat::Unknown: break;
    }
    return s(u"值");
}

// ---------------------------------------------------------------- parser

class Parser {
public:
    // The lexer is given the caller's own text and source, so both must live until run() returns,
    // as they do inside parse().
    Parser(const QString &text, Kind kind, const QString &source, const QString &table, const Names &names, QSqlDatabase db,
           const QString &target)
        : m_text(text), m_kind(kind), m_source(source), m_table(table), m_names(names), m_db(db), m_target(target),
          m_lex(text, source)
    {
    }

    // Loads the first token, then reads one item per pass until End. Each pass consumes exactly
    // one item, followed either by End or by a separating comma.
    QList<Item> run()
    {
        advance();
        QList<Item> items;
        QSet<QString> seen;
        for (;;) {
            Item item;
            // The "=" is checked by peeking without consuming it; the two advances below then step
            // over the name and the "=".
            if (m_kind == Kind::Assignments) {
                const Tok name = m_cur;
                if (name.t != Tok::Name || !isSym(peek(), "="))
                    fail(name.pos, s(u"每一项必须是“字段=表达式”"));
                // As a target the name is looked up with target=true, so an SQL word is reported
                // as a missing column and not as forbidden.
                const Column c = column(name, true);
                if (c.type == ColType::Auto)
                    fail(name.pos, s(u"字段“%1”是自动编号，不能由公式赋值").arg(c.name));
                // Compared in lower case: "a = 1, A = 2" is refused as one column given a value
                // twice.
                if (seen.contains(c.name.toLower()))
                    fail(name.pos, s(u"字段“%1”被赋值了两次").arg(c.name));
                seen.insert(c.name.toLower());
                setTarget(item, c);
                advance();
                advance();
                if (m_cur.t == Tok::End)
                    fail(m_cur.pos, s(u"“%1=”后面缺少表达式").arg(name.text));
                item.value = expr();
                requireFits(item);
            } else if (!m_target.isEmpty()) {
                // An expression computing one column (a surcharge row).
                Tok t;
                t.t = Tok::Name;
                t.text = m_target;
                setTarget(item, column(t, true));
                item.value = expr();
                requireFits(item);
            } else {
                // A plain expression or a select-list entry: it must be a value, and a condition
                // is refused.
                item.value = expr();
                requireValue(item.value);
                // Every select-list entry needs "as <name>". Aliases are unique without regard to
                // case, so "as s, … as S" is refused.
                if (m_kind == Kind::SelectList) {
                    if (!isWord(m_cur, "as"))
                        unexpected(s(u"“as 列名”"));
                    advance();
                    if (m_cur.t != Tok::Name)
                        unexpected(s(u"列名"));
                    if (seen.contains(m_cur.text.toLower()))
                        fail(m_cur.pos, s(u"列名“%1”重复").arg(m_cur.text));
                    seen.insert(m_cur.text.toLower());
                    item.alias = m_cur.text;
                    advance();
                }
            }
            items << item;
            if (m_cur.t == Tok::End)
                break;
            // Commas separate items only in assignments and select lists; an expression is always
            // a single item.
            if (m_kind != Kind::Expression && isSym(m_cur, ",")) {
                advance();
                if (m_cur.t == Tok::End)
                    fail(m_cur.pos, s(u"逗号后面缺少内容"));
                continue;
            }
            // Leftover text that is an SQL word (for example "… where …") is reported as
            // forbidden; anything else is reported as out of place.
            if (m_cur.t == Tok::Name && sqlWords().contains(m_cur.text.toLower()))
                forbidden(m_cur);
            fail(m_cur.pos, m_kind == Kind::Expression ? s(u"只能是一个表达式，不应再有“%1”").arg(describe(m_cur))
                                                        : s(u"不应有“%1”，各项之间用逗号分隔").arg(describe(m_cur)));
        }
        // Columns outside sums would be chosen from any one row on SQLite
        // and refused by PostgreSQL: neither is meant.
        bool summed = false;
        // If any item sums, every column outside a sum is refused at its first place: "sum(a) as
        // s, b as c" is refused at b. The first bare column of an item is found through barePos,
        // which an aggregate call clears.
        for (const Item &i : items)
            summed = summed || i.value.aggregate;
        if (summed)
            for (const Item &i : items)
                if (i.value.barePos >= 0)
                    fail(i.value.barePos, s(u"汇总公式中的字段必须写在汇总函数（sum、avg、count、min、max）之内"));
        return items;
    }

private:
    // Counts how deeply expr, not and unary recurse into one another and refuses past 64. The
    // destructor undoes the count even when a Fault unwinds the stack.
    struct Depth {
        Parser &p;
        Depth(Parser &parser, int pos) : p(parser)
        {
            if (++p.m_depth > 64)
                p.fail(pos, s(u"公式嵌套太深"));
        }
        ~Depth() { --p.m_depth; }
    };

    [[noreturn]] void fail(int index, const QString &why) const { refuseAt(m_source, m_text, index, why); }

    // Symbols must match exactly; words match without regard to case.
    static bool isSym(const Tok &t, const char *text) { return t.t == Tok::Sym && t.text == QLatin1String(text); }
    static bool isWord(const Tok &t, const char *word)
    {
        return t.t == Tok::Name && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    // A string token is shown in quotes and cut to 20 characters plus an ellipsis; any other token
    // is shown as written.
    static QString describe(const Tok &t)
    {
        if (t.t == Tok::Str) {
            const QString v = t.text.size() > 20 ? t.text.left(20) + QStringLiteral("…") : t.text;
            return QLatin1Char('\'') + v + QLatin1Char('\'');
        }
        return t.text;
    }

    // One token of look-ahead is buffered in m_next, and advance() takes it before lexing anything
    // new, so a lexer fault can come from a peek.
    const Tok &peek()
    {
        if (!m_hasNext) {
            m_next = m_lex.next();
            m_hasNext = true;
        }
        return m_next;
    }
    void advance()
    {
        if (m_hasNext) {
            m_cur = m_next;
            m_hasNext = false;
        } else {
            m_cur = m_lex.next();
        }
    }
    // At the end of the text the message says that the formula is incomplete. An SQL word is
    // reported as forbidden. Anything else is named as what was found in place of `wanted`.
    [[noreturn]] void unexpected(const QString &wanted) const
    {
        if (m_cur.t == Tok::End)
            fail(m_cur.pos, s(u"公式不完整，缺少%1").arg(wanted));
        if (m_cur.t == Tok::Name && sqlWords().contains(m_cur.text.toLower()))
            forbidden(m_cur);
        fail(m_cur.pos, s(u"应为%1，不应是“%2”").arg(wanted, describe(m_cur)));
    }
    [[noreturn]] void forbidden(const Tok &t) const
    {
        fail(t.pos, s(u"不能使用“%1”：公式只能由本表字段、数字、文字、运算符和规定的函数组成").arg(t.text));
    }
    void expectSym(const char *text)
    {
        if (!isSym(m_cur, text))
            unexpected(s(u"“%1”").arg(QLatin1String(text)));
        advance();
    }
    void expectWord(const char *word)
    {
        if (!isWord(m_cur, word))
            unexpected(s(u"“%1”").arg(QLatin1String(word)));
        advance();
    }

    // A condition (a comparison, and/or/not, is null, or a Bool column) cannot stand as a value. A
    // Bool column gets its own message naming the column.
    void requireValue(const Node &n) const
    {
        if (!n.cond)
            return;
        if (n.k == Node::K::Column)
            fail(n.pos, s(u"是非字段“%1”只能用作条件").arg(n.text));
        fail(n.pos, s(u"这里需要数值，条件（比较）不能当作数值使用"));
    }
    void requireCond(const Node &n) const
    {
        if (!n.cond)
            fail(n.pos, s(u"这里需要条件（如 QuosPrice > 0）"));
    }
    // First refuses conditions. Nodes of unknown kind pass; a text, date, Bool or Blob value is
    // refused, by column name when it is a column.
    void requireNumber(const Node &n) const
    {
        requireValue(n);
        const Cat c = cat(n.type);
        if (c == Cat::Unknown || c == Cat::Number)
            return;
        if (n.k == Node::K::Column)
            fail(n.pos, s(u"字段“%1”是%2，不能参加计算").arg(n.text, catName(c)));
        fail(n.pos, s(u"这里需要数字，不能是%1").arg(catName(c)));
    }
    // Both sides of a comparison, the arguments of coalesce and the like,
    // the results of a case: one kind of value.
    void requireAlike(const std::vector<Node> &nodes, size_t from = 0, size_t step = 1) const
    {
        Cat first = Cat::Unknown;
        for (size_t i = from; i < nodes.size(); i += step) {
            const Cat c = cat(nodes[i].type);
            if (c == Cat::Unknown)
                continue;
            if (first == Cat::Unknown)
                first = c;
            else if (c != first)
                fail(nodes[i].pos, s(u"%1与%2不能混用").arg(catName(first), catName(c)));
        }
    }
    // Refuses at b, the right-hand side, when both kinds are known and differ.
    void requireAlike(const Node &a, const Node &b) const
    {
        const Cat x = cat(a.type), y = cat(b.type);
        if (x != Cat::Unknown && y != Cat::Unknown && x != y)
            fail(b.pos, s(u"%1与%2不能混用").arg(catName(x), catName(y)));
    }
    void setTarget(Item &item, const Column &c) const
    {
        item.target = c.name;
        item.targetColType = c.type;
        item.targetType = typeOf(c.type);
    }
    // The value suits its column on both back ends.
    void requireFits(const Item &item) const
    {
        const Node &v = item.value;
        if (item.targetType == VType::Bool) {
            requireCond(v);
            return;
        }
        requireValue(v);
        const Cat to = cat(item.targetType), from = cat(v.type);
        if (to == Cat::Text || from == Cat::Unknown || from == to)
            return;
        fail(v.pos, s(u"字段“%1”是%2，不能存放%3").arg(item.target, catName(to), catName(from)));
    }

    // A symbolic name is looked up in lower case in m_names and replaced by its column; an
    // unmapped name is looked up as written. A mapped name missing from the table is refused with
    // both names, an unknown one with the table's name.
    Column column(const Tok &t, bool target) const
    {
        const QString lower = t.text.toLower();
        const auto mapped = m_names.constFind(lower);
        const QString name = mapped != m_names.constEnd() ? mapped.value() : t.text;
        if (std::optional<Column> c = findColumn(m_table, name, m_db))
            return *c;
        if (!target && sqlWords().contains(lower))
            forbidden(t);
        if (mapped != m_names.constEnd())
            fail(t.pos, s(u"“%1”所指的字段“%2”不在表“%3”中").arg(t.text, name, m_table));
        fail(t.pos, s(u"表“%1”中没有字段“%2”").arg(m_table, t.text));
    }

    // Subtrees are moved, never copied; the tree's depth is bounded so
    // that writing the SQL recurses within a small stack.
    Node make(Node::K k, const QString &text, int pos, std::vector<Node> kids) const
    {
        Node n;
        n.k = k;
        n.text = text;
        n.pos = pos;
        for (const Node &kid : kids) {
            n.aggregate = n.aggregate || kid.aggregate;
            if (n.barePos < 0)
                n.barePos = kid.barePos;
            n.depth = std::max(n.depth, kid.depth + 1);
        }
        if (n.depth > 200)
            fail(pos, s(u"公式太复杂（嵌套或连续的运算太多）"));
        n.kids = std::move(kids);
        return n;
    }
    // Built by push_back because a braced initializer list could only copy its elements.
    static std::vector<Node> kids(Node a)
    {
        std::vector<Node> v;
        v.push_back(std::move(a));
        return v;
    }
    static std::vector<Node> kids(Node a, Node b)
    {
        std::vector<Node> v;
        v.push_back(std::move(a));
        v.push_back(std::move(b));
        return v;
    }

    // The single entry point at top level, in parentheses, in case parts and in call arguments, so
    // Depth counts how deeply these nest.
    Node expr()
    {
        Depth d(*this, m_cur.pos);
        return orExpr();
    }

    // Left-associative, with "and" binding tighter: "a or b and c" groups as a or (b and c).
    Node orExpr()
    {
        Node l = andExpr();
        while (isWord(m_cur, "or")) {
            advance();
            l = logic(Node::K::Or, std::move(l), andExpr());
        }
        return l;
    }
    Node andExpr()
    {
        Node l = notExpr();
        while (isWord(m_cur, "and")) {
            advance();
            l = logic(Node::K::And, std::move(l), notExpr());
        }
        return l;
    }
    // Both sides must be conditions; the node takes the left side's position.
    Node logic(Node::K k, Node l, Node r)
    {
        requireCond(l);
        requireCond(r);
        const int pos = l.pos;
        Node n = make(k, QString(), pos, kids(std::move(l), std::move(r)));
        n.cond = true;
        n.type = VType::Bool;
        return n;
    }
    // Recurses on itself, so "not not x > 1" nests; each level passes through Depth.
    Node notExpr()
    {
        if (!isWord(m_cur, "not"))
            return comparison();
        const int pos = m_cur.pos;
        Depth d(*this, pos);
        advance();
        Node x = notExpr();
        requireCond(x);
        Node n = make(Node::K::Not, QString(), pos, kids(std::move(x)));
        n.cond = true;
        n.type = VType::Bool;
        return n;
    }

    static bool isComparison(const Tok &t)
    {
        static const QStringList ops{QStringLiteral("="),  QStringLiteral("<>"), QStringLiteral("!="), QStringLiteral("<"),
                                     QStringLiteral("<="), QStringLiteral(">"),  QStringLiteral(">=")};
        return t.t == Tok::Sym && ops.contains(t.text);
    }

    // Reads one concatenation, then at most one "is [not] null" or one comparison. "!=" is stored
    // as "<>". A second comparison ("a < b < c") is refused at its operator.
    Node comparison()
    {
        Node l = concat();
        if (isWord(m_cur, "is")) {
            advance();
            bool negated = false;
            if (isWord(m_cur, "not")) {
                negated = true;
                advance();
            }
            expectWord("null");
            const int pos = l.pos;
            Node n = make(Node::K::IsNull, negated ? QStringLiteral("is not null") : QStringLiteral("is null"), pos, kids(std::move(l)));
            n.cond = true;
            n.type = VType::Bool;
            return n;
        }
        if (!isComparison(m_cur))
            return l;
        const QString op = m_cur.text == QLatin1String("!=") ? QStringLiteral("<>") : m_cur.text;
        advance();
        Node r = concat();
        requireValue(l);
        requireValue(r);
        requireAlike(l, r);
        if (isComparison(m_cur))
            fail(m_cur.pos, s(u"比较不能连写，请用 and 连接"));
        const int pos = l.pos;
        Node n = make(Node::K::Compare, op, pos, kids(std::move(l), std::move(r)));
        n.cond = true;
        n.type = VType::Bool;
        return n;
    }

    // Both sides may be values of any kind; the result is always Text.
    Node concat()
    {
        Node l = additive();
        while (isSym(m_cur, "||")) {
            advance();
            Node r = additive();
            requireValue(l);
            requireValue(r);
            const int pos = l.pos;
            l = make(Node::K::Concat, QStringLiteral("||"), pos, kids(std::move(l), std::move(r)));
            l.type = VType::Text;
        }
        return l;
    }

    // Float when either side is Float, else Int when either is Int, else Float when neither kind
    // is known: Int * Float gives Float, Int + Int gives Int.
    Node arith(Node l, const QString &op, Node r)
    {
        requireNumber(l);
        requireNumber(r);
        const VType a = l.type, b = r.type;
        const int pos = l.pos;
        Node n = make(Node::K::Arith, op, pos, kids(std::move(l), std::move(r)));
        n.type = a == VType::Float || b == VType::Float ? VType::Float
                 : a == VType::Int || b == VType::Int   ? VType::Int
                                                        : VType::Float;
        return n;
    }
    Node additive()
    {
        Node l = multiplicative();
        while (isSym(m_cur, "+") || isSym(m_cur, "-")) {
            const QString op = m_cur.text;
            advance();
            l = arith(std::move(l), op, multiplicative());
        }
        return l;
    }
    Node multiplicative()
    {
        Node l = unary();
        while (isSym(m_cur, "*") || isSym(m_cur, "/")) {
            const QString op = m_cur.text;
            advance();
            l = arith(std::move(l), op, unary());
        }
        return l;
    }
    // A unary '+' checks that its operand is a number and returns it unchanged. A '-' before a
    // literal is folded into the literal's text: "-5" is one Int node and "- -5" becomes "5". Its
    // position moves to the minus.
    Node unary()
    {
        if (!isSym(m_cur, "-") && !isSym(m_cur, "+"))
            return primary();
        const bool minus = m_cur.text == QLatin1String("-");
        const int pos = m_cur.pos;
        Depth d(*this, pos);
        advance();
        Node x = unary();
        requireNumber(x);
        if (!minus)
            return x;
        // A negative number is one bound value.
        if (x.k == Node::K::Int || x.k == Node::K::Dec) {
            x.text = x.text.startsWith(QLatin1Char('-')) ? x.text.mid(1) : QLatin1Char('-') + x.text;
            x.pos = pos;
            return x;
        }
        const VType t = x.type;
        Node n = make(Node::K::Neg, QStringLiteral("-"), pos, kids(std::move(x)));
        n.type = t == VType::Int ? VType::Int : VType::Float;
        return n;
    }

    Node primary()
    {
        const Tok t = m_cur;
        switch (t.t) {
        case Tok::End: unexpected(s(u"表达式"));
        // An integer too large for qlonglong ("99999999999999999999") becomes a Dec node of type
        // Float.
        case Tok::Int: {
            advance();
            bool ok = false;
            t.text.toLongLong(&ok);
            Node n = make(ok ? Node::K::Int : Node::K::Dec, t.text, t.pos, {});
            n.type = ok ? VType::Int : VType::Float;
            return n;
        }
        case Tok::Dec: {
            advance();
            Node n = make(Node::K::Dec, t.text, t.pos, {});
            n.type = VType::Float;
            return n;
        }
        case Tok::Str: {
            advance();
            return make(Node::K::Str, t.text, t.pos, {});
        }
        // Only "(" may open a primary. The inner node takes the parenthesis' position, so later
        // faults about it point there.
        case Tok::Sym: {
            if (!isSym(t, "("))
                unexpected(s(u"表达式"));
            advance();
            Node e = expr();
            expectSym(")");
            e.pos = t.pos;
            return e;
        }
        case Tok::Name: break;
        }
        // A name is, in this order: a case, a refused null, a misplaced keyword, a function when
        // "(" follows, a forbidden SQL word that is not a real column, or else a column.
        const QString lower = t.text.toLower();
        if (lower == QLatin1String("case"))
            return caseExpr();
        if (lower == QLatin1String("null"))
            fail(t.pos, s(u"不能直接使用 null（判断空值用 is null，替换空值用 coalesce）"));
        if (keywords().contains(lower))
            unexpected(s(u"表达式"));
        if (isSym(peek(), "("))
            return call();
        if (sqlWords().contains(lower) && !findColumn(m_table, t.text, m_db))
            forbidden(t);
        const Column c = column(t, false);
        advance();
        Node n = make(Node::K::Column, c.name, t.pos, {});
        n.type = typeOf(c.type);
        // A Bool column is at once a value of type Bool and a condition, so it can stand after
        // when or in and/or, but requireValue refuses it as a plain value.
        n.cond = n.type == VType::Bool;
        n.barePos = t.pos;
        return n;
    }

    // kids holds when, then, when, then, … and possibly an else, so an odd count means there is an
    // else.
    Node caseExpr()
    {
        const int pos = m_cur.pos;
        advance();
        std::vector<Node> kids;
        if (!isWord(m_cur, "when"))
            unexpected(s(u"“when”"));
        while (isWord(m_cur, "when")) {
            advance();
            Node c = expr();
            requireCond(c);
            expectWord("then");
            Node v = expr();
            requireValue(v);
            kids.push_back(std::move(c));
            kids.push_back(std::move(v));
        }
        if (isWord(m_cur, "else")) {
            advance();
            Node v = expr();
            requireValue(v);
            kids.push_back(std::move(v));
        }
        expectWord("end");
        // With (1, 2) only the then-results are compared. An else sits at an even index, so it is
        // checked apart against the first result: with two whens and an else, size 5, indices 1
        // and 3 are compared and index 4 against 1.
        requireAlike(kids, 1, 2);
        if (kids.size() % 2 == 1)
            requireAlike(kids[1], kids.back());
        Node n = make(Node::K::Case, QString(), pos, std::move(kids));
        // The first known then-result gives the type; failing that, the else's type does.
        n.type = firstKnown(n.kids, 1, 2);
        if (n.kids.size() % 2 == 1 && n.type == VType::Unknown)
            n.type = n.kids.back().type;
        return n;
    }

    // The two advances step over the name and its "(". count(*) is seen by peeking for ")" after
    // the '*'. An empty argument list is read and then refused by the argument-count check.
    Node call()
    {
        const Tok name = m_cur;
        const QString f = name.text.toLower();
        static const QStringList scalars{QStringLiteral("coalesce"), QStringLiteral("nullif"), QStringLiteral("round"),
                                         QStringLiteral("abs"),      QStringLiteral("min"),    QStringLiteral("max")};
        static const QStringList sums{QStringLiteral("sum"), QStringLiteral("avg"), QStringLiteral("count")};
        const bool select = m_kind == Kind::SelectList;
        if (!scalars.contains(f) && !sums.contains(f)) {
            fail(name.pos, s(u"不能使用函数“%1”（可用的函数：coalesce、nullif、round、abs、min、max%2）")
                               .arg(name.text, select ? s(u"、sum、avg、count") : QString()));
        }
        advance();
        advance();
        std::vector<Node> args;
        if (f == QLatin1String("count") && isSym(m_cur, "*") && isSym(peek(), ")")) {
            args.push_back(make(Node::K::Star, QStringLiteral("*"), m_cur.pos, {}));
            advance();
        } else if (!isSym(m_cur, ")")) {
            for (;;) {
                Node a = expr();
                requireValue(a);
                args.push_back(std::move(a));
                if (!isSym(m_cur, ","))
                    break;
                advance();
            }
        }
        expectSym(")");
        const int n = int(args.size());
        auto arity = [&](bool ok, const QString &wanted) {
            if (!ok)
                fail(name.pos, s(u"函数“%1”需要%2").arg(name.text, wanted));
        };
        // sum, avg and count always sum, and min/max do so with one argument. Summing is allowed
        // only in select lists, and its first argument may not itself contain a sum.
        const bool summing = sums.contains(f) || ((f == QLatin1String("min") || f == QLatin1String("max")) && n == 1);
        if (f == QLatin1String("coalesce"))
            arity(n >= 2, s(u"至少 2 个参数"));
        else if (f == QLatin1String("nullif"))
            arity(n == 2, s(u" 2 个参数"));
        else if (f == QLatin1String("round"))
            arity(n == 1 || n == 2, s(u" 1 或 2 个参数"));
        else if (f == QLatin1String("abs"))
            arity(n == 1, s(u" 1 个参数"));
        else if (f == QLatin1String("min") || f == QLatin1String("max"))
            arity(n == 2 || (select && n == 1), select ? s(u" 1 个参数（汇总）或 2 个参数") : s(u" 2 个参数"));
        else
            arity(n == 1, s(u" 1 个参数"));
        // abs, round, sum and avg need number arguments; coalesce, nullif, min and max need
        // arguments of one kind; count takes any.
        if (f == QLatin1String("abs") || f == QLatin1String("round") || f == QLatin1String("sum") || f == QLatin1String("avg"))
            for (const Node &a : args)
                requireNumber(a);
        else if (f != QLatin1String("count"))
            requireAlike(args);
        if (summing) {
            if (!select)
                fail(name.pos, s(u"汇总函数“%1”只能用于汇总公式").arg(name.text));
            if (args.front().aggregate)
                fail(args.front().pos, s(u"汇总函数不能嵌套"));
        }
        Node c = make(Node::K::Call, f, name.pos, std::move(args));
        // Clearing barePos marks the columns inside this sum as not bare for the check in run().
        if (summing) {
            c.aggregate = true;
            c.barePos = -1;
        }
        // round and avg give Float and count gives Int. sum gives Int only over an Int argument.
        // Others take the first known argument type.
        if (f == QLatin1String("round") || f == QLatin1String("avg"))
            c.type = VType::Float;
        else if (f == QLatin1String("count"))
            c.type = VType::Int;
        else if (f == QLatin1String("sum"))
            c.type = c.kids.front().type == VType::Int ? VType::Int : VType::Float;
        else
            c.type = firstKnown(c.kids);
        return c;
    }

    const QString &m_text;
    const Kind m_kind;
    const QString &m_source;
    const QString m_table;
    const Names &m_names;
    QSqlDatabase m_db;
    const QString m_target;
    Lexer m_lex;
    Tok m_cur, m_next;
    bool m_hasNext = false;
    int m_depth = 0;
};

} // namespace

// The shown position is 1-based and counts code points: with a surrogate pair and one more
// character before index 3, the position is 3.
void refuseAt(const QString &source, const QString &text, int index, const QString &why)
{
    // Characters as the user counts them, not UTF-16 units.
    const int position = int(QStringView(text).left(index).toUcs4().size()) + 1;
    throw Fault(s(u"%1有误：第 %2 个字符处%3。").arg(source, QString::number(position), why), index);
}

// The checks run in this order: empty or blank text, more than 8000 UTF-16 units, then a table
// missing from the database. Only then is the text parsed.
QList<Item> parse(const QString &text, Kind kind, const QString &source, const QString &table, const Names &names,
                  QSqlDatabase db, const QString &target)
{
    if (text.trimmed().isEmpty())
        refuse(source, s(u"公式为空"));
    if (text.size() > 8000)
        refuse(source, s(u"公式太长（最多 8000 个字符）"));
    if (!Db::hasTable(table, db))
        refuse(source, s(u"表“%1”不在数据库中，不能使用计算公式").arg(table));
    return Parser(text, kind, source, table, names, db, target).run();
}

// Cast target for bound texts on PostgreSQL; Text and Unknown both give text.
QString pgType(VType type)
{
    switch (type) {
    case VType::Int: return QStringLiteral("integer");
    case VType::Float: return QStringLiteral("double precision");
    case VType::Date: return QStringLiteral("date");
    case VType::DateTime: return QStringLiteral("timestamp");
    case VType::Bool: return QStringLiteral("boolean");
    case VType::Blob: return QStringLiteral("bytea");
    case VType::Text:
    case VType::Unknown: break;
    }
    return QStringLiteral("text");
}

namespace {

// The node's own type when known, else the type its context expects.
VType known(VType t, VType otherwise) { return t != VType::Unknown ? t : otherwise; }

// Every argument is written through sql(), so its literals are appended to p in the order their
// '?' appear. coalesce and nullif pass the call's type (or the expected type) down as the hint for
// their arguments.
QString call(const Node &n, Backend b, VType expect, QVariantList &p)
{
    const bool pg = b == Backend::Postgres;
    const QString &f = n.text;
    const VType v = known(n.type, expect);
    auto arg = [&](size_t i, VType t) { return sql(n.kids[i], b, t, p); };
    if (f == QLatin1String("coalesce") || f == QLatin1String("nullif")) {
        QStringList args;
        for (size_t i = 0; i < n.kids.size(); ++i)
            args << arg(i, v);
        return f + QLatin1Char('(') + args.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    if (f == QLatin1String("abs"))
        return QStringLiteral("abs(") + arg(0, VType::Float) + QLatin1Char(')');
    if (f == QLatin1String("round")) {
        const QString x = arg(0, VType::Float);
        // On SQLite round is written as typed, with its places bound as an integer.
        if (!pg) {
            if (n.kids.size() == 1)
                return QStringLiteral("round(") + x + QLatin1Char(')');
            return QStringLiteral("round(") + x + QStringLiteral(", ") + arg(1, VType::Int) + QLatin1Char(')');
        }
        // SQLite rounds halves away from zero to 0…30 places and gives a
        // floating-point number: so does numeric rounding here.
        if (n.kids.size() == 1)
            return QStringLiteral("cast(round(cast(") + x + QStringLiteral(" as numeric)) as double precision)");
        // The places are clamped: round(x, 40) rounds to 30 places and round(x, -1) to 0.
        return QStringLiteral("cast(round(cast(") + x + QStringLiteral(" as numeric), least(greatest(cast(") + arg(1, VType::Int)
            + QStringLiteral(" as integer), 0), 30)) as double precision)");
    }
    if ((f == QLatin1String("min") || f == QLatin1String("max")) && n.kids.size() == 2) {
        // Written in the order the marks appear.
        const QString a = arg(0, v);
        const QString c = arg(1, v);
        if (!pg)
            return f + QLatin1Char('(') + a + QStringLiteral(", ") + c + QLatin1Char(')');
        // SQLite's two-argument min/max is empty when either side is;
        // least/greatest would skip the empty side.
        const QString a2 = arg(0, v);
        const QString c2 = arg(1, v);
        return QStringLiteral("(case when ") + a + QStringLiteral(" is null or ") + c + QStringLiteral(" is null then null else ")
            + (f == QLatin1String("min") ? QStringLiteral("least(") : QStringLiteral("greatest(")) + a2 + QStringLiteral(", ") + c2
            + QStringLiteral(") end)");
    }
    // Aggregates: the same on both back ends.
    const VType inner = f == QLatin1String("count") ? VType::Text
                        : (f == QLatin1String("min") || f == QLatin1String("max")) ? v
                                                                                   : VType::Float;
    return f + QLatin1Char('(') + arg(0, inner) + QLatin1Char(')');
}

} // namespace

// Recursive over the tree; `expect` is the type the context wants, and it matters only for texts
// and for nodes whose own type is unknown. The '?' marks and the values appended to p stay in the
// same order.
QString sql(const Node &n, Backend b, VType expect, QVariantList &p)
{
    const bool pg = b == Backend::Postgres;
    auto kid = [&](size_t i, VType t) { return sql(n.kids[i], b, t, p); };
    switch (n.k) {
    case Node::K::Column: return n.text;
    case Node::K::Star: return QStringLiteral("*");
    case Node::K::Int: {
        const qlonglong v = n.text.toLongLong();
        p << v;
        if (!pg)
            return QStringLiteral("?");
        // On PostgreSQL a value within the 32-bit range is cast to integer, a larger one to
        // bigint: 3000000000 becomes cast(? as bigint).
        return v >= INT_MIN && v <= INT_MAX ? QStringLiteral("cast(? as integer)") : QStringLiteral("cast(? as bigint)");
    }
    case Node::K::Dec:
        // PostgreSQL reads the digits as written, exactly as a literal.
        if (pg) {
            p << n.text;
            return QStringLiteral("cast(? as numeric)");
        }
        // SQLite gets the decimal as a double.
        p << n.text.toDouble();
        return QStringLiteral("?");
    case Node::K::Str:
        p << n.text;
        // On PostgreSQL a text takes the type its context expects: '5' compared with an Int column
        // is written cast(? as integer).
        return pg ? QStringLiteral("cast(? as ") + pgType(expect) + QLatin1Char(')') : QStringLiteral("?");
    // The operand is hinted as Float; it only matters when it holds a text whose type is unknown.
    case Node::K::Neg: return QStringLiteral("(- ") + kid(0, VType::Float) + QLatin1Char(')');
    case Node::K::Arith: {
        // Each side is hinted with the other side's type, Float when that is unknown too.
        const QString l = kid(0, known(n.kids[1].type, VType::Float));
        const QString r = kid(1, known(n.kids[0].type, VType::Float));
        // SQLite divides by zero to an empty value; PostgreSQL would stop.
        if (pg && n.text == QLatin1String("/"))
            return QLatin1Char('(') + l + QStringLiteral(" / nullif(") + r + QStringLiteral(", 0))");
        return QLatin1Char('(') + l + QLatin1Char(' ') + n.text + QLatin1Char(' ') + r + QLatin1Char(')');
    }
    case Node::K::Concat: {
        auto part = [&](size_t i) {
            const QString x = kid(i, VType::Text);
            const VType t = n.kids[i].type;
            // PostgreSQL needs a non-text side cast to text before ||; SQLite converts on its own.
            if (pg && t != VType::Text && t != VType::Unknown)
                return QString(QStringLiteral("cast(") + x + QStringLiteral(" as text)"));
            return x;
        };
        const QString l = part(0);
        const QString r = part(1);
        return QLatin1Char('(') + l + QStringLiteral(" || ") + r + QLatin1Char(')');
    }
    case Node::K::Compare: {
        // Each side is hinted with the other side's type, so a text compared with a number column
        // is cast to that column's type on PostgreSQL; Text when both are unknown.
        const QString l = kid(0, known(n.kids[1].type, VType::Text));
        const QString r = kid(1, known(n.kids[0].type, VType::Text));
        return QLatin1Char('(') + l + QLatin1Char(' ') + n.text + QLatin1Char(' ') + r + QLatin1Char(')');
    }
    case Node::K::IsNull: return QLatin1Char('(') + kid(0, VType::Text) + QLatin1Char(' ') + n.text + QLatin1Char(')');
    case Node::K::And:
    case Node::K::Or: {
        const QString l = kid(0, VType::Bool);
        const QString r = kid(1, VType::Bool);
        return QLatin1Char('(') + l + (n.k == Node::K::And ? QStringLiteral(" and ") : QStringLiteral(" or ")) + r + QLatin1Char(')');
    }
    case Node::K::Not: return QStringLiteral("(not ") + kid(0, VType::Bool) + QLatin1Char(')');
    case Node::K::Case: {
        // Conditions are written as Bool. Results and the else take the case's own type, or the
        // outer expectation when that type is unknown.
        const VType v = known(n.type, expect);
        QString out = QStringLiteral("(case");
        size_t i = 0;
        for (; i + 1 < n.kids.size(); i += 2) {
            out += QStringLiteral(" when ") + kid(i, VType::Bool);
            out += QStringLiteral(" then ") + kid(i + 1, v);
        }
        if (i < n.kids.size())
            out += QStringLiteral(" else ") + kid(i, v);
        return out + QStringLiteral(" end)");
    }
    case Node::K::Call: return call(n, b, expect, p);
    }
    // Reached only for a node kind outside the enumeration.
    return {};
}

} // namespace qx::formula::grammar
