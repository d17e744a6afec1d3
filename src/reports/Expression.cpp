/*
 * Parses report template expressions into an ExprNode tree and evaluates it against an
 * ExprEnvironment. Parser is a recursive-descent parser with one method per precedence level, from
 * or down to primary. It records source offsets, limits nesting and depth, checks function names
 * and argument counts, and turns SUM, COUNT, MIN, MAX and AVG calls into Agg nodes that own an
 * Aggregate. eval walks the tree with loose typing through asNumber, asDateTime, truth and
 * compare; Agg nodes only return what their Aggregate has accumulated through add. TextTemplate
 * splits text into literal runs and bracketed expressions, and ValueText renders values as text.
 */
#include "Expression.h"
#include "core/Format.h"

#include "CnFunctions.h"
#include "ReportDataset.h"

#include <QDateTime>
#include <QHash>
#include <algorithm>
#include <cmath>
#include <vector>

namespace qx {

// The location text lists the line only when l is positive and the object only when o is
// non-empty. For example, l=3, c=5, o="Memo1" gives "报表模板错误（第 3 行第 5 列，对象 Memo1）：…".
ReportError::ReportError(const QString &w, int l, int c, const QString &o)
    : Error([&] {
          QStringList where;
          if (l > 0)
              where << QStringLiteral("第 %1 行第 %2 列").arg(l).arg(c);
          if (!o.isEmpty())
              where << QStringLiteral("对象 %1").arg(o);
          return where.isEmpty() ? QStringLiteral("报表模板错误：") + w
                                 : QStringLiteral("报表模板错误（%1）：%2").arg(where.join(QStringLiteral("，")), w);
      }()),
      what(w), line(l), column(c), object(o)
{
}

// ====================================================================
struct ExprNode {
    enum Kind { Literal, Field, Var, Unary, Binary, Call, Agg } kind = Literal;
    // Offset into the expression text, used in error positions.
    int pos = 0;
    int depth = 1; // levels of the tree below and including this node
    // Literal value; a default QVariant stands for null.
    QVariant value;
    QString name;  // dataset, variable, function (upper case) or operator
    QString field; // field of a dataset
    std::vector<std::unique_ptr<ExprNode>> kids;
    // Owned by Agg nodes. argument points into this node's own kids.
    std::unique_ptr<Aggregate> agg;
    // Column cache for Field nodes: it is refreshed whenever env returns a different dataset
    // object, so later rows skip fieldIndex.
    mutable const ReportDataset *cachedSet = nullptr;
    mutable int cachedCol = -1;
};

// Bool is not listed. Callers that accept booleans as numbers test for it separately.
bool IsNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong: return true;
    default: return false;
    }
}

bool IsDate(const QVariant &v) { return v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime; }

namespace {

// Strings are tried as ISO, then "yyyy-MM-dd HH:mm:ss", then as the date in their first ten
// characters at midnight. Numbers are serial days, with the fraction as time of day: 45000.25 is
// day 45000 at 06:00. Any other type gives an invalid QDateTime.
QDateTime asDateTime(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString();
        QDateTime dt = QDateTime::fromString(s, Qt::ISODate);
        if (!dt.isValid())
            dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!dt.isValid())
            dt = QDate::fromString(s.left(10), Qt::ISODate).startOfDay();
        return dt;
    }
    if (IsNumber(v)) {
        const double d = v.toDouble();
        return DateFromSerial(d).startOfDay().addMSecs(qint64(std::round((d - std::floor(d)) * 86400000.0)));
    }
    return {};
}

// Null, invalid and blank strings read as 0, and booleans as 1 or 0. Dates become whole days since
// 1899-12-30, with the time dropped. Other text throws at pos, the offset of the operand.
double asNumber(const QVariant &v, int pos)
{
    if (!v.isValid() || v.isNull())
        return 0;
    if (IsNumber(v) || v.typeId() == QMetaType::Bool)
        return v.toDouble();
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        if (s.isEmpty())
            return 0;
        bool ok = false;
        const double d = s.toDouble(&ok);
        if (ok)
            return d;
        throw ExprError{QStringLiteral("“%1”不是数值").arg(s), pos};
    }
    if (IsDate(v))
        return QDate(1899, 12, 30).daysTo(asDateTime(v).date());
    throw ExprError{QStringLiteral("值不是数值"), pos};
}

// Strings are false when blank, "0" or "false" (case-insensitive, trimmed). Any other non-null
// value, such as a date, is true.
bool truth(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return false;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (IsNumber(v))
        return v.toDouble() != 0;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toLower();
        return !s.isEmpty() && s != QLatin1String("false") && s != QLatin1String("0");
    }
    return true;
}

// Two numeric values, or one numeric value and a null, compare as numbers, with the null reading
// 0. Otherwise, if either side is a date and both convert, they compare as date-times. Everything
// else compares as text through ValueText, case-sensitive.
int compare(const QVariant &a, const QVariant &b, int pos)
{
    const bool an = IsNumber(a) || a.typeId() == QMetaType::Bool, bn = IsNumber(b) || b.typeId() == QMetaType::Bool;
    if ((an && bn) || (an && (b.isNull() || !b.isValid())) || (bn && (a.isNull() || !a.isValid()))) {
        const double x = asNumber(a, pos), y = asNumber(b, pos);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if (IsDate(a) || IsDate(b)) {
        const QDateTime x = asDateTime(a), y = asDateTime(b);
        if (x.isValid() && y.isValid())
            return x < y ? -1 : x > y ? 1 : 0;
    }
    return QString::compare(ValueText(a), ValueText(b));
}

bool isText(const QVariant &v) { return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QChar; }

// --------------------------------------------------------------------
// Templates come from anywhere: the parser and every walk of the tree
// recurse, so text length, nesting and tree depth are bounded well inside
// the stack. No real template comes near these.
constexpr int kMaxExpressionLength = 100000;
constexpr int kMaxNesting = 100;
constexpr int kMaxTreeDepth = 1000;

class Parser {
public:
    // Holds a reference, so the text must outlive the parser.
    explicit Parser(const QString &t) : s(t) {}

    std::unique_ptr<ExprNode> parseAll()
    {
        auto n = orExpr();
        skip();
        if (i < s.size())
            fail(QStringLiteral("多余的内容“%1”").arg(s.mid(i, 10)));
        return n;
    }

private:
    const QString &s;
    int i = 0;
    int nesting = 0;

    // Counts one level of recursion for as long as it lives.
    struct Level {
        Parser &p;
        explicit Level(Parser &parser) : p(parser)
        {
            if (++p.nesting > kMaxNesting)
                p.fail(QStringLiteral("括号或运算符嵌套超过 %1 层").arg(kMaxNesting));
        }
        ~Level() { --p.nesting; }
    };
    // Depth from the children; a tree too deep for the walks is refused.
    ExprNode *finish(ExprNode *n)
    {
        int d = 0;
        for (const auto &k : n->kids)
            d = std::max(d, k->depth);
        n->depth = d + 1;
        if (n->depth > kMaxTreeDepth)
            fail(QStringLiteral("表达式太长（超过 %1 层运算）").arg(kMaxTreeDepth), n->pos);
        return n;
    }

    // Without at, the error points at the current offset.
    [[noreturn]] void fail(const QString &m, int at = -1) { throw ExprError{m, at < 0 ? i : at}; }
    void skip()
    {
        while (i < s.size() && s.at(i).isSpace())
            ++i;
    }
    bool peek(const QString &t)
    {
        skip();
        return s.mid(i, t.size()).compare(t, Qt::CaseInsensitive) == 0;
    }
    static bool identStart(QChar c) { return c.isLetter() || c == u'_'; }
    static bool identChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }
    // Keywords match in any case and must not run into an identifier character, so "order" is not
    // read as or.
    bool word(const char *w)
    {
        skip();
        const QString t = QLatin1String(w);
        if (s.mid(i, t.size()).compare(t, Qt::CaseInsensitive) != 0)
            return false;
        if (i + t.size() < s.size() && identChar(s.at(i + t.size())))
            return false;
        i += int(t.size());
        return true;
    }
    // Symbols match exactly.
    bool sym(const char *t)
    {
        skip();
        const QString x = QLatin1String(t);
        if (s.mid(i, x.size()) != x)
            return false;
        i += int(x.size());
        return true;
    }
    std::unique_ptr<ExprNode> make(ExprNode::Kind k, int pos)
    {
        auto n = std::make_unique<ExprNode>();
        n->kind = k;
        n->pos = pos;
        return n;
    }
    std::unique_ptr<ExprNode> binary(const QString &op, int pos, std::unique_ptr<ExprNode> a, std::unique_ptr<ExprNode> b)
    {
        auto n = make(ExprNode::Binary, pos);
        n->name = op;
        n->kids.push_back(std::move(a));
        n->kids.push_back(std::move(b));
        finish(n.get());
        return n;
    }

    // Lowest precedence, left-associative.
    std::unique_ptr<ExprNode> orExpr()
    {
        const Level level(*this);
        auto a = andExpr();
        for (;;) {
            // The position is taken after whitespace, so errors point at the operator itself.
            const int p = (skip(), i);
            if (!word("or"))
                return a;
            a = binary(QStringLiteral("or"), p, std::move(a), andExpr());
        }
    }
    std::unique_ptr<ExprNode> andExpr()
    {
        auto a = notExpr();
        for (;;) {
            const int p = (skip(), i);
            if (!word("and"))
                return a;
            a = binary(QStringLiteral("and"), p, std::move(a), notExpr());
        }
    }
    // not binds looser than comparisons, so "not a = b" means not (a = b).
    std::unique_ptr<ExprNode> notExpr()
    {
        const int p = (skip(), i);
        if (word("not")) {
            const Level level(*this);
            auto n = make(ExprNode::Unary, p);
            n->name = QStringLiteral("not");
            n->kids.push_back(notExpr());
            finish(n.get());
            return n;
        }
        return cmpExpr();
    }
    // Two-character operators are tried first so that "<=" is not read as "<". Only one comparison
    // is taken, so "a < b < c" leaves "< c" for parseAll to reject.
    std::unique_ptr<ExprNode> cmpExpr()
    {
        auto a = concatExpr();
        const int p = (skip(), i);
        for (const char *op : {"<>", "<=", ">=", "=", "<", ">"}) {
            if (sym(op))
                return binary(QLatin1String(op), p, std::move(a), concatExpr());
        }
        return a;
    }
    // & sits below + and -, so 'x' & 1 + 2 appends 3.
    std::unique_ptr<ExprNode> concatExpr()
    {
        auto a = addExpr();
        for (;;) {
            const int p = (skip(), i);
            if (!sym("&"))
                return a;
            a = binary(QStringLiteral("&"), p, std::move(a), addExpr());
        }
    }
    std::unique_ptr<ExprNode> addExpr()
    {
        auto a = mulExpr();
        for (;;) {
            const int p = (skip(), i);
            if (sym("+"))
                a = binary(QStringLiteral("+"), p, std::move(a), mulExpr());
            else if (sym("-"))
                a = binary(QStringLiteral("-"), p, std::move(a), mulExpr());
            else
                return a;
        }
    }
    std::unique_ptr<ExprNode> mulExpr()
    {
        auto a = unary();
        for (;;) {
            const int p = (skip(), i);
            if (sym("*"))
                a = binary(QStringLiteral("*"), p, std::move(a), unary());
            else if (sym("/"))
                a = binary(QStringLiteral("/"), p, std::move(a), unary());
            else if (word("div"))
                a = binary(QStringLiteral("div"), p, std::move(a), unary());
            else if (word("mod"))
                a = binary(QStringLiteral("mod"), p, std::move(a), unary());
            else
                return a;
        }
    }
    // A unary plus is dropped. Both signs still count a Level, so long runs of signs are bounded.
    std::unique_ptr<ExprNode> unary()
    {
        const int p = (skip(), i);
        if (sym("-")) {
            const Level level(*this);
            auto n = make(ExprNode::Unary, p);
            n->name = QStringLiteral("-");
            n->kids.push_back(unary());
            finish(n.get());
            return n;
        }
        if (sym("+")) {
            const Level level(*this);
            return unary();
        }
        return primary();
    }
    // A doubled quote stands for one quote: 'it''s' gives it's. An unterminated string reports the
    // offset of its opening quote.
    QString quoted(QChar q)
    {
        const int start = i;
        ++i; // opening quote
        QString out;
        for (;;) {
            if (i >= s.size())
                fail(QStringLiteral("引号没有结束"), start);
            if (s.at(i) == q) {
                if (i + 1 < s.size() && s.at(i + 1) == q) {
                    out += q;
                    i += 2;
                    continue;
                }
                ++i;
                return out;
            }
            out += s.at(i++);
        }
    }
    // A single trailing '#' is part of the name.
    QString ident()
    {
        const int start = i;
        while (i < s.size() && identChar(s.at(i)))
            ++i;
        if (i < s.size() && s.at(i) == u'#')
            ++i;
        return s.mid(start, i - start);
    }
    std::unique_ptr<ExprNode> primary()
    {
        skip();
        const int p = i;
        if (i >= s.size())
            fail(QStringLiteral("表达式不完整"));
        const QChar c = s.at(i);
        if (c == u'(') {
            ++i;
            auto n = orExpr();
            if (!sym(")"))
                fail(QStringLiteral("缺少“)”"));
            return n;
        }
        if (c == u'\'') {
            auto n = make(ExprNode::Literal, p);
            n->value = quoted(c);
            return n;
        }
        if (c.isDigit() || (c == u'.' && i + 1 < s.size() && s.at(i + 1).isDigit())) {
            while (i < s.size() && (s.at(i).isDigit() || s.at(i) == u'.'))
                ++i;
            bool ok = false;
            const double d = s.mid(p, i - p).toDouble(&ok);
            if (!ok)
                fail(QStringLiteral("数字“%1”无效").arg(s.mid(p, i - p)), p);
            auto n = make(ExprNode::Literal, p);
            n->value = d;
            return n;
        }
        if (c == u'"') {
            // "数据集"."字段" written fully quoted
            const QString set = quoted(c);
            if (!sym("."))
                fail(QStringLiteral("文字请用单引号；双引号只用于数据集和字段名"), p);
            return fieldNode(set, p);
        }
        if (!identStart(c))
            fail(QStringLiteral("无法识别的字符“%1”").arg(c));
        const QString name = ident();
        skip();
        // A dot followed by a non-digit makes a field reference such as 报价.金额.
        if (i < s.size() && s.at(i) == u'.' && !(i + 1 < s.size() && s.at(i + 1).isDigit()))
            return (++i, fieldNode(name, p));
        // Function names are upper-cased, so calls match in any case. Arguments are full
        // expressions.
        if (i < s.size() && s.at(i) == u'(') {
            ++i;
            auto n = make(ExprNode::Call, p);
            n->name = name.toUpper();
            if (!sym(")")) {
                do {
                    n->kids.push_back(orExpr());
                } while (sym(","));
                if (!sym(")"))
                    fail(QStringLiteral("缺少“)”"));
            }
            finish(n.get());
            checkCall(*n);
            return n;
        }
        // TRUE, FALSE and NULL are reserved words. NULL leaves value invalid.
        const QString up = name.toUpper();
        if (up == QLatin1String("TRUE") || up == QLatin1String("FALSE")) {
            auto n = make(ExprNode::Literal, p);
            n->value = up == QLatin1String("TRUE");
            return n;
        }
        if (up == QLatin1String("NULL"))
            return make(ExprNode::Literal, p);
        // name holds the upper-case form for lookup; field keeps the spelling used in error
        // messages.
        auto n = make(ExprNode::Var, p);
        n->name = up;
        n->field = name;
        return n;
    }
    std::unique_ptr<ExprNode> fieldNode(const QString &set, int p)
    {
        skip();
        QString f;
        if (i < s.size() && s.at(i) == u'"')
            f = quoted(u'"');
        else if (i < s.size() && identStart(s.at(i)))
            f = ident();
        else
            fail(QStringLiteral("数据集“%1”后缺少字段名").arg(set));
        auto n = make(ExprNode::Field, p);
        n->name = set;
        n->field = f;
        return n;
    }
    // Every known name goes through makeAggregate, which returns at once for names that are not
    // aggregates.
    void checkCall(ExprNode &n)
    {
        struct Arity {
            const char *name;
            int min, max;
        };
        static const Arity known[] = {
            {"IIF", 3, 3},           {"FORMATFLOAT", 2, 2},   {"FORMATDATETIME", 2, 2}, {"ROUND", 1, 2},
            {"ABS", 1, 1},           {"INT", 1, 1},           {"TRUNC", 1, 1},          {"TRIM", 1, 1},
            {"UPPERCASE", 1, 1},     {"LOWERCASE", 1, 1},     {"LENGTH", 1, 1},         {"COPY", 2, 3},
            {"POS", 2, 2},           {"STR", 1, 1},           {"DATE", 0, 0},           {"TIME", 0, 0},
            {"NOW", 0, 0},           {"YEAROF", 1, 1},        {"MONTHOF", 1, 1},        {"DAYOF", 1, 1},
            {"FLOATTOCNMONEY", 1, 1}, {"DATETOCNYEAR", 1, 1}, {"DATETOCNMONTH", 1, 1},  {"DATETOCNDATE", 1, 1},
            {"SUM", 1, 2},           {"MIN", 1, 2},           {"MAX", 1, 2},            {"AVG", 1, 2},
            {"COUNT", 0, 1},
        };
        for (const Arity &a : known) {
            if (n.name != QLatin1String(a.name))
                continue;
            const int k = int(n.kids.size());
            if (k < a.min || k > a.max)
                fail(QStringLiteral("函数 %1 的参数个数不对").arg(n.name), n.pos);
            makeAggregate(n);
            return;
        }
        fail(QStringLiteral("未知的函数“%1”").arg(n.name), n.pos);
    }
    // The band argument is removed from kids: SUM(x, Band) keeps [x], and COUNT(Band) keeps
    // nothing. It must be a bare word, that is, a Var node.
    void makeAggregate(ExprNode &n)
    {
        static const QHash<QString, Aggregate::Kind> kinds{{QStringLiteral("SUM"), Aggregate::Sum},
                                                           {QStringLiteral("COUNT"), Aggregate::Count},
                                                           {QStringLiteral("MIN"), Aggregate::Min},
                                                           {QStringLiteral("MAX"), Aggregate::Max},
                                                           {QStringLiteral("AVG"), Aggregate::Avg}};
        const auto it = kinds.constFind(n.name);
        if (it == kinds.constEnd())
            return;
        n.kind = ExprNode::Agg;
        n.agg = std::make_unique<Aggregate>();
        n.agg->kind = *it;
        // The band is named by a bare word: SUM(报价项目."QuosMoney", MasterData1), COUNT(MasterData1).
        const bool isCount = *it == Aggregate::Count;
        const size_t bandArg = isCount ? 0 : 1;
        if (n.kids.size() > bandArg) {
            ExprNode *b = n.kids[bandArg].get();
            if (b->kind != ExprNode::Var)
                fail(QStringLiteral("%1 的最后一个参数应是数据区的名称").arg(n.name), b->pos);
            n.agg->band = b->field;
            n.kids.erase(n.kids.begin() + bandArg);
        }
        // argument is taken after the erase, so it is always the value expression. COUNT has none.
        n.agg->argument = isCount ? nullptr : n.kids.front().get();
    }
};

// --------------------------------------------------------------------
QVariant eval(const ExprNode &n, ExprEnvironment &env);

// IIF evaluates only the branch it picks. Every other function evaluates all its arguments first.
QVariant callFunction(const ExprNode &n, ExprEnvironment &env)
{
    const QString &f = n.name;
    if (f == QLatin1String("IIF"))
        return truth(eval(*n.kids[0], env)) ? eval(*n.kids[1], env) : eval(*n.kids[2], env);
    QVariantList a;
    for (const auto &k : n.kids)
        a << eval(*k, env);
    auto num = [&](int k) { return asNumber(a.at(k), n.kids[k]->pos); };
    auto str = [&](int k) { return ValueText(a.at(k)); };
    auto date = [&](int k) {
        const QDateTime d = asDateTime(a.at(k));
        // Null or empty values give an invalid date without an error. Only non-empty text that
        // fails to parse throws.
        if (!d.isValid() && a.at(k).isValid() && !a.at(k).isNull() && !str(k).isEmpty())
            throw ExprError{QStringLiteral("“%1”不是日期").arg(str(k)), n.kids[k]->pos};
        return d;
    };
    // The format comes first: FORMATFLOAT(format, value), and the same for FORMATDATETIME.
    if (f == QLatin1String("FORMATFLOAT"))
        return FormatNumber(num(1), str(0));
    if (f == QLatin1String("FORMATDATETIME"))
        return FormatDate(date(1), str(0));
    if (f == QLatin1String("ROUND")) {
        // Digits are rounded to an integer and may be negative: ROUND(1234, -2) is 1200.
        // std::round rounds halves away from zero.
        const double scale = std::pow(10.0, a.size() > 1 ? std::round(num(1)) : 0.0);
        return std::round(num(0) * scale) / scale;
    }
    if (f == QLatin1String("ABS"))
        return std::fabs(num(0));
    if (f == QLatin1String("INT") || f == QLatin1String("TRUNC"))
        return std::trunc(num(0));
    if (f == QLatin1String("TRIM"))
        return str(0).trimmed();
    if (f == QLatin1String("UPPERCASE"))
        return str(0).toUpper();
    if (f == QLatin1String("LOWERCASE"))
        return str(0).toLower();
    if (f == QLatin1String("LENGTH"))
        return double(str(0).size());
    if (f == QLatin1String("COPY")) {
        // Positions start at 1, as in COPY('abcdef', 2, 3), which gives "bcd". A start below 1 is
        // treated as 1, and a negative count as 0.
        const int from = std::max(1, int(num(1)));
        return a.size() > 2 ? str(0).mid(from - 1, std::max(0, int(num(2)))) : str(0).mid(from - 1);
    }
    // POS(sub, s) is 1-based and returns 0 when sub is missing.
    if (f == QLatin1String("POS"))
        return double(str(1).indexOf(str(0)) + 1);
    if (f == QLatin1String("STR"))
        return str(0);
    if (f == QLatin1String("DATE"))
        return QDate::currentDate();
    if (f == QLatin1String("TIME"))
        return QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
    if (f == QLatin1String("NOW"))
        return QDateTime::currentDateTime();
    if (f == QLatin1String("YEAROF"))
        return double(date(0).date().year());
    if (f == QLatin1String("MONTHOF"))
        return double(date(0).date().month());
    if (f == QLatin1String("DAYOF"))
        return double(date(0).date().day());
    QString out;
    QVariant arg = a.value(0);
    // The remaining names are the four Chinese converters. A DATETOCN call on an empty date gives
    // an empty string, and FLOATTOCNMONEY gets a number.
    if (f.startsWith(QLatin1String("DATETOCN"))) {
        const QDateTime d = date(0);
        if (!d.isValid())
            return QString();
        arg = d.date();
    } else {
        arg = num(0);
    }
    if (CallReportFunction(f, arg, &out))
        return out;
    throw ExprError{QStringLiteral("未知的函数“%1”").arg(f), n.pos};
}

QVariant eval(const ExprNode &n, ExprEnvironment &env)
{
    switch (n.kind) {
    case ExprNode::Literal: return n.value;
    // The dataset is looked up on every evaluation. A negative current row yields null.
    case ExprNode::Field: {
        ReportDataset *ds = env.dataset(n.name);
        if (!ds)
            throw ExprError{QStringLiteral("没有名为“%1”的数据集").arg(n.name), n.pos};
        if (n.cachedSet != ds) {
            n.cachedCol = ds->fieldIndex(n.field);
            n.cachedSet = ds;
        }
        if (n.cachedCol < 0) {
            n.cachedSet = nullptr;
            throw ExprError{QStringLiteral("数据集“%1”没有字段“%2”").arg(n.name, n.field), n.pos};
        }
        const int row = ds->currentRow();
        return row < 0 ? QVariant() : ds->value(row, n.cachedCol);
    }
    case ExprNode::Var: {
        QVariant v;
        // Environment variables win over the built-in DATE, TIME and NOW.
        if (env.variable(n.name, &v))
            return v;
        if (n.name == QLatin1String("DATE"))
            return QDate::currentDate();
        if (n.name == QLatin1String("TIME"))
            return QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
        if (n.name == QLatin1String("NOW"))
            return QDateTime::currentDateTime();
        throw ExprError{QStringLiteral("未知的名称“%1”（字段请写成 数据集.\"字段\"）").arg(n.field), n.pos};
    }
    case ExprNode::Unary: {
        const QVariant v = eval(*n.kids[0], env);
        if (n.name == QLatin1String("not"))
            return !truth(v);
        return -asNumber(v, n.kids[0]->pos);
    }
    case ExprNode::Binary: {
        const QString &op = n.name;
        // and and or stop early: the right operand is not evaluated once the left one decides.
        if (op == QLatin1String("and"))
            return truth(eval(*n.kids[0], env)) && truth(eval(*n.kids[1], env));
        if (op == QLatin1String("or"))
            return truth(eval(*n.kids[0], env)) || truth(eval(*n.kids[1], env));
        const QVariant a = eval(*n.kids[0], env);
        const QVariant b = eval(*n.kids[1], env);
        const int pa = n.kids[0]->pos, pb = n.kids[1]->pos;
        if (op == QLatin1String("&"))
            return QString(ValueText(a) + ValueText(b));
        // Text on either side concatenates. A date plus a number adds days, fraction included, so
        // date + 1.5 is 36 hours later. A number plus a date falls through to arithmetic, which
        // reads the date as a serial day.
        if (op == QLatin1String("+")) {
            if (isText(a) || isText(b))
                return QString(ValueText(a) + ValueText(b));
            if (IsDate(a) && !IsDate(b))
                return asDateTime(a).addMSecs(qint64(std::round(asNumber(b, pb) * 86400000.0)));
            return asNumber(a, pa) + asNumber(b, pb);
        }
        // Two dates give their difference in fractional days. A date minus a number moves the date
        // earlier.
        if (op == QLatin1String("-")) {
            if (IsDate(a) && IsDate(b))
                return asDateTime(b).msecsTo(asDateTime(a)) / 86400000.0;
            if (IsDate(a))
                return asDateTime(a).addMSecs(-qint64(std::round(asNumber(b, pb) * 86400000.0)));
            return asNumber(a, pa) - asNumber(b, pb);
        }
        if (op == QLatin1String("*"))
            return asNumber(a, pa) * asNumber(b, pb);
        if (op == QLatin1String("/") || op == QLatin1String("div") || op == QLatin1String("mod")) {
            const double x = asNumber(a, pa), y = asNumber(b, pb);
            // A zero divisor throws for /, div and mod alike.
            if (y == 0)
                throw ExprError{QStringLiteral("除数为零"), n.pos};
            if (op == QLatin1String("/"))
                return x / y;
            // div truncates toward zero, so 7 div -2 is -3. mod works on truncated operands and
            // takes the sign of the dividend, so -7 mod 3 is -1.
            if (op == QLatin1String("div"))
                return std::trunc(x / y);
            return std::fmod(std::trunc(x), std::trunc(y));
        }
        const int c = compare(a, b, n.pos);
        if (op == QLatin1String("="))
            return c == 0;
        if (op == QLatin1String("<>"))
            return c != 0;
        if (op == QLatin1String("<"))
            return c < 0;
        if (op == QLatin1String(">"))
            return c > 0;
        if (op == QLatin1String("<="))
            return c <= 0;
        return c >= 0;
    }
    case ExprNode::Call: return callFunction(n, env);
    // Only the accumulated result is returned; argument is not evaluated here.
    case ExprNode::Agg: return n.agg->result();
    }
    return {};
}

// Pre-order walk, so the results list nodes in source order, parents first.
template <typename F>
void walk(const ExprNode *n, F &&f)
{
    if (!n)
        return;
    f(*n);
    for (const auto &k : n->kids)
        walk(k.get(), f);
}

} // namespace

// ====================================================================
void Aggregate::add(const QVariant &v)
{
    // Each call is one row. COUNT counts every row, including empty ones; for the other kinds a
    // null value is undone below.
    ++count;
    if (kind == Count)
        return;
    if (!v.isValid() || v.isNull()) {
        --count; // empty cells do not count towards averages, minima and maxima
        return;
    }
    if (kind == Sum || kind == Avg) {
        // Text that does not parse as a number adds 0.
        sum += IsNumber(v) || v.typeId() == QMetaType::Bool ? v.toDouble() : v.toString().toDouble();
        return;
    }
    // Uses compare, so mixed types follow its number, then date, then text order.
    if (!min.isValid() || compare(v, min, 0) < 0)
        min = v;
    if (!max.isValid() || compare(v, max, 0) > 0)
        max = v;
}

QVariant Aggregate::evaluateArgument(ExprEnvironment &env) const { return argument ? eval(*argument, env) : QVariant(); }

// With no rows, Sum gives 0, Avg gives 0 and Min/Max give null.
QVariant Aggregate::result() const
{
    switch (kind) {
    case Sum: return sum;
    case Count: return double(count);
    case Avg: return count ? sum / double(count) : 0.0;
    case Min: return min;
    case Max: return max;
    }
    return {};
}

Expression::Expression() = default;
Expression::~Expression() = default;
Expression::Expression(Expression &&) noexcept = default;
Expression &Expression::operator=(Expression &&) noexcept = default;

Expression Expression::parse(const QString &text)
{
    // Length is checked before parsing.
    if (text.size() > kMaxExpressionLength)
        throw ExprError{QStringLiteral("表达式太长（超过 %1 个字符）").arg(kMaxExpressionLength), 0};
    // The text is stored first because Parser keeps a reference to e.m_text.
    Expression e;
    e.m_text = text;
    Parser p(e.m_text);
    e.m_root = p.parseAll();
    return e;
}

// A default-constructed Expression evaluates to null.
QVariant Expression::evaluate(ExprEnvironment &env) const { return m_root ? eval(*m_root, env) : QVariant(); }

// Pointers are owned by the tree and stay valid while this Expression lives.
QList<Aggregate *> Expression::aggregates() const
{
    QList<Aggregate *> r;
    walk(m_root.get(), [&](const ExprNode &n) {
        if (n.agg)
            r << n.agg.get();
    });
    return r;
}

bool Expression::usesTotalPages() const
{
    bool uses = false;
    walk(m_root.get(), [&](const ExprNode &n) {
        // Prefix match, so a name such as TOTALPAGES# also counts.
        if (n.kind == ExprNode::Var && n.name.startsWith(QLatin1String("TOTALPAGES")))
            uses = true;
    });
    return uses;
}

QStringList Expression::datasets() const
{
    QStringList r;
    walk(m_root.get(), [&](const ExprNode &n) {
        // Distinct dataset names, in the order they first appear.
        if (n.kind == ExprNode::Field && !r.contains(n.name))
            r << n.name;
    });
    return r;
}

// ====================================================================
TextTemplate TextTemplate::parse(const QString &text)
{
    // For example, "合计：[SUM(x)]元" gives a literal "合计：", an expression "SUM(x)" at offset 4, and a
    // literal "元".
    TextTemplate t;
    QString literal;
    int i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c != u'[') {
            literal += c;
            ++i;
            continue;
        }
        // There is no escape for ']': outside an expression it is printed as is.
        if (i + 1 < text.size() && text.at(i + 1) == u'[') { // "[[" prints one "["
            literal += c;
            i += 2;
            continue;
        }
        // Find the closing bracket outside quotes and nested brackets.
        int depth = 0;
        int j = i + 1;
        QChar quote;
        for (; j < text.size(); ++j) {
            const QChar d = text.at(j);
            if (!quote.isNull()) {
                if (d == quote)
                    quote = QChar();
            } else if (d == u'\'' || d == u'"') {
                quote = d;
            } else if (d == u'[') {
                ++depth;
            } else if (d == u']') {
                if (depth == 0)
                    break;
                --depth;
            }
        }
        // The error points at the unmatched '['.
        if (j >= text.size())
            throw ExprError{QStringLiteral("“[”没有对应的“]”"), i};
        // The pending literal is flushed first so the parts keep text order.
        if (!literal.isEmpty())
            t.m_parts << Part{literal, nullptr, 0};
        literal.clear();
        const QString inner = text.mid(i + 1, j - i - 1);
        try {
            t.m_parts << Part{QString(), std::make_shared<Expression>(Expression::parse(inner)), i + 1};
        } catch (ExprError &e) {
            // Offsets inside the expression are shifted to offsets in the template text.
            e.position += i + 1;
            throw;
        }
        t.m_constant = false;
        i = j + 1;
    }
    if (!literal.isEmpty())
        t.m_parts << Part{literal, nullptr, 0};
    return t;
}

// ====================================================================
QString ValueText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    switch (v.typeId()) {
    // Booleans print as 是 or 否, dates as yyyy-MM-dd, and a date-time at midnight without its time.
    // Byte arrays print as nothing.
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("是") : QStringLiteral("否");
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("yyyy-MM-dd")) : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case QMetaType::QByteArray: return QString();
    default: break;
    }
    if (IsNumber(v))
        return NumberText(v.toDouble());
    return v.toString();
}

QString FormatDate(const QVariant &value, const QString &pattern)
{
    // Qt's formatting is quadratic in the pattern's length; no date pattern
    // needs more than a line.
    constexpr int kMaxPattern = 200;
    if (pattern.size() > kMaxPattern)
        throw ExprError{QStringLiteral("日期格式太长（超过 %1 个字符）").arg(kMaxPattern), 0};
    // Values that do not convert to a date, and an empty pattern, fall back to ValueText.
    const QDateTime dt = asDateTime(value);
    if (!dt.isValid())
        return ValueText(value);
    return pattern.isEmpty() ? ValueText(value) : dt.toString(pattern);
}

} // namespace qx
