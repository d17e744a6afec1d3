#include "FieldBinding.h"
#include <QWheelEvent>
#include "core/DataSet.h"
#include "core/Format.h"
#include "core/Error.h"
#include "core/Lookup.h"
#include "core/Session.h"
#include "MessageBox.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QCheckBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QDoubleValidator>
#include <QKeyEvent>
#include <QLocale>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QStringListModel>
#include <cmath>

namespace qx::ui {

namespace {
QString formatted(const QVariant &v, const QString &format)
{
    return v.isNull() ? QString() : qx::FormatNumber(v.toDouble(), format);
}
} // namespace

// ---------------------------------------------------------------- DateBox

QDateTime ClockNow()
{
    const QDateTime now = QDateTime::currentDateTime();
    return now.addMSecs(-now.time().msec()); // stored to the second
}

DateBox::DateBox(QWidget *parent, bool withTime) : QDateEdit(parent)
{
    setCalendarPopup(true);
    // The wheel scrolls the form; it changes a date only in the box being edited.
    setFocusPolicy(Qt::StrongFocus);
    setMinimumDate(QDate(1900, 1, 1));
    setSpecialValueText(QStringLiteral(" "));
    setDisplayFormat(withTime ? QStringLiteral("yyyy-MM-dd HH:mm") : QStringLiteral("yyyy-MM-dd"));
    setDate(minimumDate());
}

bool DateBox::withTime() const { return displayFormat().contains(QLatin1Char('H')); }

void DateBox::wheelEvent(QWheelEvent *e)
{
    if (!hasFocus()) {
        e->ignore(); // on to the form that scrolls
        return;
    }
    QDateEdit::wheelEvent(e);
}

bool DateBox::isEmpty() const
{
    if (m_typing)
        return lineEdit()->text().trimmed().isEmpty();
    return date() == minimumDate();
}

QVariant DateBox::typedValue(bool *readable) const
{
    const QString text = lineEdit()->text().trimmed();
    *readable = true;
    if (text.isEmpty())
        return {};
    const QDate today = session().BusinessDate.isValid() ? session().BusinessDate.date() : QDate::currentDate();
    bool hasTime = false;
    const QDateTime dt = ParseTypedDate(text, today, &hasTime);
    // The first day stands for "no date", so it cannot be typed either.
    if (!dt.isValid() || dt.date() <= minimumDate()) {
        *readable = false;
        return {};
    }
    if (withTime())
        return dt;
    return dt.date();
}

QVariant DateBox::value() const
{
    if (m_typing) {
        bool readable = false;
        const QVariant v = typedValue(&readable);
        if (readable)
            return v;
    }
    if (date() == minimumDate())
        return {};
    if (withTime())
        return dateTime();
    return date();
}

void DateBox::setValue(const QVariant &v)
{
    m_typing = false;
    if (v.isNull() || !v.isValid()) {
        setDateTime(minimumDateTime()); // the time too, so an empty box shows blank
    } else if (v.typeId() == QMetaType::QDateTime) {
        setDateTime(v.toDateTime());
    } else {
        setDate(v.toDate());
    }
    showText();
}

// The text for the value, also when the value did not change (what was
// typed is replaced by its reading).
void DateBox::showText()
{
    const QSignalBlocker block(lineEdit());
    lineEdit()->setText(date() == minimumDate() ? specialValueText() : textFromDateTime(dateTime()));
}

bool DateBox::commitTyped()
{
    if (!m_typing)
        return true;
    bool readable = false;
    const QVariant v = typedValue(&readable);
    if (!readable) {
        const QString text = lineEdit()->text().trimmed();
        setFocus(Qt::OtherFocusReason);
        lineEdit()->selectAll();
        Info(window(), QStringLiteral("无法识别的日期“%1”。请按 2026-12-25、20261225、2026/12/25 或 12-25 的样子输入%2。")
                           .arg(text, withTime() ? QStringLiteral("（时间写在日期后，如 2026-12-25 14:30）") : QString()));
        return false;
    }
    m_typing = false;
    if (v.isNull())
        setDateTime(minimumDateTime());
    else if (withTime()) {
        // A date typed without a time keeps the time the box held.
        bool hasTime = false;
        const QDate today = session().BusinessDate.isValid() ? session().BusinessDate.date() : QDate::currentDate();
        ParseTypedDate(lineEdit()->text(), today, &hasTime);
        const QTime keep = date() == minimumDate() ? QTime(0, 0) : time();
        setDateTime(hasTime ? v.toDateTime() : QDateTime(v.toDateTime().date(), keep));
    } else {
        setDate(v.toDate());
    }
    showText();
    return true;
}

QValidator::State DateBox::validate(QString &input, int &pos) const
{
    if (!m_typing)
        return QDateEdit::validate(input, pos);
    // While typing, any text made of what dates are written with is kept;
    // it is read when the box is left.
    static const QRegularExpression chars(QStringLiteral(R"(^[0-9\-/.:T ]{0,30}$)"));
    return chars.match(input).hasMatch() ? QValidator::Intermediate : QValidator::Invalid;
}

void DateBox::keyPressEvent(QKeyEvent *e)
{
    const int key = e->key();
    if (isReadOnly()) {
        QDateEdit::keyPressEvent(e);
        return;
    }
    if (!m_typing && (key == Qt::Key_Delete || key == Qt::Key_Backspace)
        && (lineEdit()->selectedText() == lineEdit()->text() || isEmpty())) {
        setValue(QVariant());
        emit editingFinished();
        return;
    }
    if (!m_typing && isEmpty() && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        setValue(session().BusinessDate.isValid() ? session().BusinessDate.date() : QDate::currentDate());
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (!commitTyped())
            return;
        QDateEdit::keyPressEvent(e);
        return;
    }
    const QString text = e->text();
    const bool typed = !text.isEmpty() && text.at(0).isPrint() && !(e->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
    const bool editing = key == Qt::Key_Backspace || key == Qt::Key_Delete;
    if (typed || editing) {
        if (!m_typing) {
            m_typing = true;
            // An empty box's blank, or a selected whole, is replaced.
            if (date() == minimumDate()) {
                const QSignalBlocker block(lineEdit());
                lineEdit()->clear();
            }
        }
    }
    if (m_typing && key == Qt::Key_Escape) {
        // Typing given up: the value as it was.
        m_typing = false;
        showText();
        return;
    }
    const bool leaving = key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Up || key == Qt::Key_Down
                         || key == Qt::Key_PageUp || key == Qt::Key_PageDown;
    if (m_typing && !leaving) {
        // Plain line editing: the box's section machinery stays out of it.
        // A key the line edit ignores comes back here as its parent's.
        if (m_forwarding) {
            e->ignore();
            return;
        }
        m_forwarding = true;
        const QSignalBlocker block(lineEdit());
        QCoreApplication::sendEvent(lineEdit(), e);
        m_forwarding = false;
        return;
    }
    if (m_typing && (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown)) {
        if (!commitTyped())
            return;
    }
    QDateEdit::keyPressEvent(e);
}

void DateBox::focusInEvent(QFocusEvent *e)
{
    if (m_typing) {
        // Back after an unreadable date: the box would show its old value
        // again; the clerk's text stays, selected, to be corrected.
        const QString typed = lineEdit()->text();
        QDateEdit::focusInEvent(e);
        const QSignalBlocker block(lineEdit());
        lineEdit()->setText(typed);
        lineEdit()->selectAll();
        return;
    }
    QDateEdit::focusInEvent(e);
    // Entered by the keyboard, the whole date is selected, so typing
    // replaces it.
    if (e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason || e->reason() == Qt::ShortcutFocusReason)
        lineEdit()->selectAll();
}

void DateBox::focusOutEvent(QFocusEvent *e)
{
    // A popup (the calendar, a message) takes the focus only for a moment.
    if (m_typing && e->reason() != Qt::PopupFocusReason && e->reason() != Qt::ActiveWindowFocusReason) {
        if (!commitTyped())
            return; // said, and the focus is back here
    }
    QDateEdit::focusOutEvent(e);
}

void DateBox::mousePressEvent(QMouseEvent *e)
{
    // The calendar button: what was typed counts first.
    if (m_typing && !commitTyped())
        return;
    QDateEdit::mousePressEvent(e);
    // An empty box's calendar shows the business date's month, not 1900's;
    // nothing is selected, so nothing is written before a pick.
    if (date() == minimumDate() && calendarWidget() && calendarWidget()->isVisible()) {
        const QDate at = session().BusinessDate.isValid() ? session().BusinessDate.date() : QDate::currentDate();
        calendarWidget()->setCurrentPage(at.year(), at.month());
    }
}

bool DateBox::focusNextPrevChild(bool next)
{
    // Tab leaves the box instead of stepping through year, month and day.
    return QWidget::focusNextPrevChild(next);
}

bool CommitTypedDates(QWidget *root)
{
    if (!root)
        return true;
    const QList<DateBox *> boxes = root->findChildren<DateBox *>();
    for (DateBox *b : boxes)
        if (!b->commitTyped())
            return false;
    return true;
}

// ---------------------------------------------------------------- NumberBox

NumberBox::NumberBox(QWidget *parent) : QLineEdit(parent)
{
    auto *v = new QDoubleValidator(this);
    v->setLocale(QLocale::c());
    v->setNotation(QDoubleValidator::StandardNotation);
    setValidator(v);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(this, &QLineEdit::textEdited, this, [this](const QString &t) {
        bool ok = false;
        const double d = t.toDouble(&ok);
        m_value = t.trimmed().isEmpty() || !ok ? QVariant() : QVariant(d);
    });
}

void NumberBox::setFormat(const QString &format)
{
    m_format = format;
    if (!hasFocus())
        setText(formatted(m_value, m_format));
}

QVariant NumberBox::value() const { return m_value; }

void NumberBox::setValue(const QVariant &v)
{
    m_value = v.isNull() ? QVariant() : QVariant(v.toDouble());
    setText(hasFocus() && !isReadOnly() ? (m_value.isNull() ? QString() : QString::number(m_value.toDouble(), 'g', 15))
                                        : formatted(m_value, m_format));
}

void NumberBox::focusInEvent(QFocusEvent *e)
{
    if (!isReadOnly())
        setText(m_value.isNull() ? QString() : QString::number(m_value.toDouble(), 'g', 15));
    QLineEdit::focusInEvent(e);
}

void NumberBox::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    setText(formatted(m_value, m_format));
}

// ---------------------------------------------------------------- LookupCombo

void ReplaceItems(QComboBox *box, const QStringList &items)
{
    QStringList now;
    now.reserve(box->count());
    for (int i = 0; i < box->count(); ++i)
        now << box->itemText(i);
    if (now == items)
        return;
    const QString keep = box->currentText();
    const QSignalBlocker block(box);
    box->clear();
    box->addItems(items);
    box->setEditText(keep);
}

LookupCombo::LookupCombo(Source source, const QString &list, QWidget *parent) : QComboBox(parent), m_source(source), m_list(list)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // The wheel scrolls the form; it changes the value only in the box being edited.
    setFocusPolicy(Qt::StrongFocus);
    if (source == Source::Fixed) {
        addItems(list.split(QLatin1Char('|')));
    }
    if (source == Source::Partners) {
        // The inline completion of a combo box would complete the first
        // character to a whole name and append the next one to it (the line
        // edit deletes the completer it owns).
        setCompleter(nullptr);
        QCompleter *c = AttachPartnerSuggestions(lineEdit(), this);
        connect(c, qOverload<const QString &>(&QCompleter::activated), this, [this](const QString &name) {
            setEditText(name);
            emit partnerFound(name);
        });
        connect(this, &QComboBox::textActivated, this, [this](const QString &name) { emit partnerFound(name); });
        // The whole name typed (or pasted) is as good as picked.
        connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString &t) {
            if (m_readOnly || t.isEmpty())
                return;
            auto *c = completer();
            auto *names = c ? qobject_cast<QStringListModel *>(c->model()) : nullptr;
            if (names && names->stringList().contains(t))
                emit partnerFound(t);
        });
    }
}

QCompleter *AttachPartnerSuggestions(QLineEdit *box, QWidget *owner)
{
    auto *names = new QStringListModel(box);
    auto *c = new QCompleter(names, box);
    c->setCompletionMode(QCompleter::PopupCompletion);
    c->setFilterMode(Qt::MatchContains);
    c->setCaseSensitivity(Qt::CaseInsensitive);
    c->setMaxVisibleItems(12);
    c->setWidget(owner ? owner : box);
    box->setCompleter(c);
    // Read afresh at every change of the text, before the completer shows
    // what it finds in them.
    QObject::connect(box, &QLineEdit::textEdited, names, [box, names](const QString &t) {
        QStringList found;
        if (!t.isEmpty() && !Guard(box, [&] { found = FindClientNames(t); }))
            found.clear();
        names->setStringList(found);
    });
    return c;
}

void LookupCombo::wheelEvent(QWheelEvent *e)
{
    if (!hasFocus()) {
        e->ignore(); // on to the form that scrolls
        return;
    }
    QComboBox::wheelEvent(e);
}

void LookupCombo::setDistinctSource(const QString &table, const QString &field)
{
    m_table = table;
    m_field = field;
}

void LookupCombo::setReadOnly(bool ro)
{
    m_readOnly = ro;
    lineEdit()->setReadOnly(ro);
}

void LookupCombo::setText(const QString &t)
{
    const QSignalBlocker block(this);
    setEditText(t);
}

void LookupCombo::refill()
{
    if (m_readOnly)
        return;
    QStringList items;
    Guard(this, [&] {
        switch (m_source) {
        case Source::PickList: items = PickListItems(m_list); break;
        case Source::Operators: items = OperatorItems(); break;
        case Source::Distinct: items = DistinctValues(m_table, m_field); break;
        case Source::Partners: items = FindClientNames(currentText()); break;
        case Source::Fixed: items = m_list.split(QLatin1Char('|')); break;
        case Source::Custom:
            if (m_items)
                items = m_items();
            break;
        }
    });
    ReplaceItems(this, items);
}

void LookupCombo::findPartner()
{
    if (m_source == Source::Partners)
        refill();
}

void LookupCombo::focusInEvent(QFocusEvent *e)
{
    // Focus back from our own popup: the list was read when it opened, and
    // the clicked item is only taken after this event. A partner box reads
    // its list when the list is opened; typing brings suggestions of its own.
    if (e->reason() != Qt::PopupFocusReason && m_source != Source::Partners)
        refill();
    QComboBox::focusInEvent(e);
}

void LookupCombo::showPopup()
{
    if (m_readOnly)
        return;
    refill();
    QComboBox::showPopup();
}

// ---------------------------------------------------------------- binder

FieldBinder::FieldBinder(DataSet *data, QObject *parent) : QObject(parent), m_data(data)
{
    connect(data, &DataSet::currentChanged, this, [this] { refresh(); });
    connect(data, &DataSet::rowsReset, this, [this] { refresh(); });
    connect(data, &DataSet::opened, this, [this] { refresh(); });
    connect(data, &DataSet::valueChanged, this, [this](int row, int col) {
        if (row != m_data->currentRow())
            return;
        const QString f = m_data->fieldNames().value(col);
        // The box being typed in keeps its text; fields derived from it show at once.
        if (m_updating && f.compare(m_storing, Qt::CaseInsensitive) == 0)
            return;
        for (const Binding &b : std::as_const(m_bindings))
            if (b.field.compare(f, Qt::CaseInsensitive) == 0)
                show(b);
    });
}

ChoiceButtons::ChoiceButtons(const QString &choices, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    for (const QString &c : choices.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        const qsizetype colon = c.indexOf(QLatin1Char(':'));
        auto *b = new QRadioButton(colon < 0 ? c : c.left(colon), this);
        m_values << (colon < 0 ? c : c.mid(colon + 1));
        m_buttons << b;
        row->addWidget(b);
        connect(b, &QRadioButton::toggled, this, [this, b](bool on) {
            if (on && !signalsBlocked())
                emit chosen(m_values.at(m_buttons.indexOf(b)));
        });
    }
    row->addStretch(1);
}

QString ChoiceButtons::value() const
{
    for (int i = 0; i < m_buttons.size(); ++i)
        if (m_buttons.at(i)->isChecked())
            return m_values.at(i);
    return {};
}

void ChoiceButtons::setValue(const QString &v)
{
    const QSignalBlocker block(this);
    const int at = m_values.indexOf(v.trimmed());
    // An unknown value checks nothing rather than pretending to be a choice.
    for (QRadioButton *b : std::as_const(m_buttons))
        b->setAutoExclusive(false);
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons.at(i)->setChecked(i == at);
    for (QRadioButton *b : std::as_const(m_buttons))
        b->setAutoExclusive(true);
}

void ChoiceButtons::setReadOnly(bool ro)
{
    for (QRadioButton *b : std::as_const(m_buttons)) {
        b->setAttribute(Qt::WA_TransparentForMouseEvents, ro);
        b->setFocusPolicy(ro ? Qt::NoFocus : Qt::StrongFocus);
    }
}

void FieldBinder::bind(QWidget *editor, const QString &field)
{
    Binding b{editor, field, false};
    m_bindings << b;
    auto commit = [this, field](const QVariant &v) { store(field, v); };
    if (auto *e = qobject_cast<NumberBox *>(editor)) {
        connect(e, &QLineEdit::textEdited, this, [e, commit] { commit(e->value()); });
    } else if (auto *e = qobject_cast<QLineEdit *>(editor)) {
        connect(e, &QLineEdit::textEdited, this, [commit](const QString &t) { commit(t); });
    } else if (auto *e = qobject_cast<DateBox *>(editor)) {
        connect(e, &QDateTimeEdit::dateTimeChanged, this, [e, commit] { commit(e->value()); });
    } else if (auto *e = qobject_cast<QPlainTextEdit *>(editor)) {
        connect(e, &QPlainTextEdit::textChanged, this, [e, commit] { commit(e->toPlainText()); });
    } else if (auto *e = qobject_cast<QCheckBox *>(editor)) {
        connect(e, &QCheckBox::toggled, this, [commit](bool on) { commit(on); });
    } else if (auto *e = qobject_cast<QComboBox *>(editor)) {
        connect(e, &QComboBox::currentTextChanged, this, [commit](const QString &t) { commit(t); });
    } else if (auto *e = qobject_cast<ChoiceButtons *>(editor)) {
        connect(e, &ChoiceButtons::chosen, this, [commit](const QString &t) { commit(t); });
    }
    applyReadOnly(b);
    show(b);
}

void FieldBinder::lock(const QString &field)
{
    for (Binding &b : m_bindings)
        if (b.field.compare(field, Qt::CaseInsensitive) == 0) {
            b.locked = true;
            applyReadOnly(b);
        }
}

void FieldBinder::unlock(const QString &field)
{
    for (Binding &b : m_bindings)
        if (b.field.compare(field, Qt::CaseInsensitive) == 0) {
            b.locked = false;
            applyReadOnly(b);
        }
}

void FieldBinder::setEditable(bool editable)
{
    m_editable = editable;
    for (const Binding &b : std::as_const(m_bindings))
        applyReadOnly(b);
}

QWidget *FieldBinder::editor(const QString &field) const
{
    for (const Binding &b : m_bindings)
        if (b.field.compare(field, Qt::CaseInsensitive) == 0)
            return b.editor;
    return nullptr;
}

QStringList FieldBinder::fields() const
{
    QStringList out;
    for (const Binding &b : m_bindings)
        out << b.field;
    return out;
}

void FieldBinder::applyReadOnly(const Binding &b)
{
    QWidget *w = b.editor;
    if (!w)
        return;
    const bool ro = b.locked || !m_editable;
    if (auto *e = qobject_cast<LookupCombo *>(w))
        e->setReadOnly(ro);
    else if (auto *e = qobject_cast<QComboBox *>(w))
        e->setEnabled(!ro);
    else if (auto *e = qobject_cast<QLineEdit *>(w))
        e->setReadOnly(ro);
    else if (auto *e = qobject_cast<QAbstractSpinBox *>(w))
        e->setReadOnly(ro);
    else if (auto *e = qobject_cast<QPlainTextEdit *>(w))
        e->setReadOnly(ro);
    else if (auto *e = qobject_cast<QCheckBox *>(w))
        e->setAttribute(Qt::WA_TransparentForMouseEvents, ro), e->setFocusPolicy(ro ? Qt::NoFocus : Qt::StrongFocus);
    else if (auto *e = qobject_cast<ChoiceButtons *>(w))
        e->setReadOnly(ro);
    // Tab passes read-only fields by; a click still reaches them to copy.
    if (qobject_cast<LookupCombo *>(w) || qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractSpinBox *>(w)
        || qobject_cast<QPlainTextEdit *>(w))
        w->setFocusPolicy(ro ? Qt::ClickFocus : Qt::StrongFocus);
    w->setProperty("readOnlyField", ro);
}

void FieldBinder::show(const Binding &b)
{
    QWidget *w = b.editor;
    if (!w)
        return;
    const QVariant v = m_data->isOpen() ? m_data->field(b.field) : QVariant();
    const QSignalBlocker block(w);
    const bool wasUpdating = m_updating;
    m_updating = true;
    if (auto *e = qobject_cast<NumberBox *>(w))
        e->setValue(v);
    else if (auto *e = qobject_cast<QLineEdit *>(w)) {
        if (e->text() != v.toString()) {
            e->setText(v.toString());
            e->setCursorPosition(0); // a long value shows its beginning
        }
    } else if (auto *e = qobject_cast<DateBox *>(w))
        e->setValue(v);
    else if (auto *e = qobject_cast<QPlainTextEdit *>(w)) {
        if (e->toPlainText() != v.toString())
            e->setPlainText(v.toString());
    } else if (auto *e = qobject_cast<QCheckBox *>(w))
        e->setChecked(v.toBool());
    else if (auto *e = qobject_cast<QComboBox *>(w)) {
        e->setEditText(v.toString());
        if (e->lineEdit())
            e->lineEdit()->setCursorPosition(0); // a long name shows its beginning
    } else if (auto *e = qobject_cast<ChoiceButtons *>(w))
        e->setValue(v.toString());
    m_updating = wasUpdating;
}

void FieldBinder::store(const QString &field, const QVariant &value)
{
    if (m_updating || !m_editable)
        return;
    if (m_data->state() != DataSet::State::Edit && m_data->state() != DataSet::State::Insert)
        return;
    if (!m_data->hasField(field))
        return;
    m_updating = true;
    m_storing = field;
    Guard(nullptr, [&] { m_data->setField(field, value); });
    m_updating = false;
    m_storing.clear();
}

void FieldBinder::refresh()
{
    for (const Binding &b : std::as_const(m_bindings))
        show(b);
}

} // namespace qx::ui
