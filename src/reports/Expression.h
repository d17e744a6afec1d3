#pragma once
#include "core/Format.h"
#include "core/Error.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

namespace qx {

class ReportDataset;

// An error in a template, with where it is: line and column of the template
// text (1-based, 0 when not known) and the object's name.
class ReportError : public Error {
public:
    ReportError(const QString &what, int line = 0, int column = 0, const QString &object = QString());
    QString what;
    int line;
    int column;
    QString object;
};

// What an expression reads from the running report.
class ExprEnvironment {
public:
    virtual ~ExprEnvironment() = default;
    virtual ReportDataset *dataset(const QString &name) = 0; // nullptr when no window offers it
    // Page, TotalPages, Line …; false when the name is unknown.
    virtual bool variable(const QString &upperName, QVariant *value) = 0;
};

struct ExprNode;

// One aggregate call in a template: SUM, COUNT, MIN, MAX or AVG over the
// rows of a data band. The engine feeds it the rows in its scope.
struct Aggregate {
    enum Kind { Sum, Count, Min, Max, Avg } kind = Sum;
    QString band; // data band name; empty: the band the footer belongs to
    const ExprNode *argument = nullptr;
    double sum = 0;
    qint64 count = 0;
    QVariant min, max;
    void reset() { sum = 0; count = 0; min = max = QVariant(); }
    void add(const QVariant &v);
    QVariant result() const;
    QVariant evaluateArgument(ExprEnvironment &env) const; // throws ExprError
};

// Thrown while evaluating; `position` is the offset in the expression text.
struct ExprError {
    QString message;
    int position = 0;
};

// A compiled expression: dataset fields 报价项目."QuosPrice", numbers,
// 'strings', + - * / div mod, comparisons, and/or/not, & and + joining
// text, IIF, formatting, SUM/COUNT/MIN/MAX/AVG, Page, TotalPages, Date,
// Time, Now and the Chinese upper-case functions (names in any case).
class Expression {
public:
    Expression();
    ~Expression();
    Expression(Expression &&) noexcept;
    Expression &operator=(Expression &&) noexcept;

    // Throws ExprError with the offset of the fault.
    static Expression parse(const QString &text);
    QVariant evaluate(ExprEnvironment &env) const; // throws ExprError
    QString text() const { return m_text; }
    QList<Aggregate *> aggregates() const;
    bool usesTotalPages() const;
    // Dataset names the expression reads fields from.
    QStringList datasets() const;

private:
    QString m_text;
    std::unique_ptr<ExprNode> m_root;
};

// Text with expressions in [ ]: "合计：[SUM(报价项目."QuosMoney")]".
class TextTemplate {
public:
    struct Part {
        QString literal;
        std::shared_ptr<Expression> expression; // null for literal text
        int offset = 0;                         // of the expression text within the whole text
    };
    // Throws ExprError (offset within the whole text).
    static TextTemplate parse(const QString &text);
    bool isConstant() const { return m_constant; }
    const QList<Part> &parts() const { return m_parts; }

private:
    QList<Part> m_parts;
    bool m_constant = true;
};

// Value display: numbers like "#,##0.00" (sections ";" for negative and
// zero, "%" multiplies by 100), dates like "yyyy-MM-dd".
QString FormatDate(const QVariant &value, const QString &pattern);
// Plain text of a value (numbers without exponent, dates ISO, yes/no as 是/否).
QString ValueText(const QVariant &value);
bool IsNumber(const QVariant &v);
bool IsDate(const QVariant &v);

} // namespace qx
