#pragma once
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class QCompleter;
class QRadioButton;

namespace qx {
class DataSet;
}

namespace qx::ui {

// Current date and time of the clock, to the second (stamps of real
// events, not the business date).
QDateTime ClockNow();

// A date box that can be empty: the minimum date stands for "no date";
// Delete or Backspace on the whole text empties it. A date can also be
// typed as a clerk types it (see ParseTypedDate): the typed text is read
// on leaving the box, on Enter, and before a save; text it cannot read is
// said and keeps the focus. The calendar of an empty box opens at the
// business date. Tab leaves the box instead of walking its sections.
class DateBox : public QDateEdit {
    Q_OBJECT
public:
    explicit DateBox(QWidget *parent = nullptr, bool withTime = false);
    QVariant value() const; // QDate / QDateTime, or null
    void setValue(const QVariant &v);
    bool isEmpty() const;
    bool withTime() const;
    // Reads typed text into the value; false (after saying so) when it
    // cannot be read. True when nothing was being typed.
    bool commitTyped();
    bool isTyping() const { return m_typing; }

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    bool focusNextPrevChild(bool next) override;
    QValidator::State validate(QString &input, int &pos) const override;

private:
    void showText();
    QVariant typedValue(bool *readable) const;
    bool m_typing = false;
    bool m_forwarding = false;
};

// Reads the typed text of every date box inside `root` (see
// DateBox::commitTyped); false when one of them cannot be read.
bool CommitTypedDates(QWidget *root);

// A number box: edits the plain number, shows it by its display format.
class NumberBox : public QLineEdit {
    Q_OBJECT
public:
    explicit NumberBox(QWidget *parent = nullptr);
    void setFormat(const QString &format);
    QVariant value() const; // double or null
    void setValue(const QVariant &v);

protected:
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    QVariant m_value;
    QString m_format;
};

// Radio buttons choosing one stored value: "付:付款|收:收款" shows 付 and 收
// and stores 付款 or 收款 (a choice without ":" stores its caption).
class ChoiceButtons : public QWidget {
    Q_OBJECT
public:
    explicit ChoiceButtons(const QString &choices, QWidget *parent = nullptr);
    QString value() const;       // empty when nothing is chosen
    void setValue(const QString &v);
    void setReadOnly(bool ro);
    QList<QRadioButton *> buttons() const { return m_buttons; }

signals:
    void chosen(const QString &value);

private:
    QList<QRadioButton *> m_buttons;
    QStringList m_values;
};

// Puts a fresh list into an editable drop-down, keeping the typed text.
// An unchanged list is left alone, so an item picked from the open popup
// is not lost by a refill while the click is still being handled.
void ReplaceItems(QComboBox *box, const QStringList &items);

// Offers, under `box` while it is typed in, the clients and suppliers whose
// names contain the text (as far as the operator may see them). The text
// stays as typed until a suggestion is picked, which then replaces it.
// `owner` is the widget the suggestions belong to (a combo box around the
// line edit); by default the box itself.
QCompleter *AttachPartnerSuggestions(QLineEdit *box, QWidget *owner = nullptr);

// Editable drop-down whose list is read afresh each time it is entered or
// opened (pick lists, operators, distinct values, partner names). Nothing
// is refilled while it is read-only.
class LookupCombo : public QComboBox {
    Q_OBJECT
public:
    enum class Source { PickList, Operators, Distinct, Partners, Fixed, Custom };
    explicit LookupCombo(Source source, const QString &list = QString(), QWidget *parent = nullptr);
    void setDistinctSource(const QString &table, const QString &field);
    // Source::Custom: the list comes from `items` (lists no other source gives,
    // such as role names).
    void setItemsSource(std::function<QStringList()> items) { m_items = std::move(items); }
    void setReadOnly(bool ro);
    bool isReadOnly() const { return m_readOnly; }
    void refill();
    void setText(const QString &t);
    QString text() const { return currentText(); }

    // Partner boxes: the list of the arrow becomes the partners whose names
    // contain the text; the text itself is left as it is.
    void findPartner();

signals:
    // Partner boxes: a partner's name was chosen (a suggestion or an item of
    // the list picked, or the whole name typed).
    void partnerFound(const QString &name);

protected:
    void focusInEvent(QFocusEvent *e) override;
    void showPopup() override;
    void wheelEvent(QWheelEvent *e) override;

private:
    Source m_source;
    QString m_list;
    QString m_table, m_field;
    std::function<QStringList()> m_items;
    bool m_readOnly = false;
};

// Binds editors to fields of a data set's current row: shows the row's
// values, writes edits back while the data set is in Edit or Insert state,
// and makes the editors read-only otherwise. Fields named as locked are
// never editable.
class FieldBinder : public QObject {
    Q_OBJECT
public:
    explicit FieldBinder(DataSet *data, QObject *parent = nullptr);
    void bind(QWidget *editor, const QString &field);
    void lock(const QString &field);           // never editable (numbers, makers, auditors)
    void unlock(const QString &field);         // editable again with the window's state
    void setEditable(bool editable);           // by the window's state
    QWidget *editor(const QString &field) const;
    QStringList fields() const;
    void refresh();                            // shows the current row again

private:
    struct Binding {
        QPointer<QWidget> editor;
        QString field;
        bool locked = false;
    };
    void show(const Binding &b);
    void store(const QString &field, const QVariant &value);
    void applyReadOnly(const Binding &b);

    DataSet *m_data;
    QList<Binding> m_bindings;
    bool m_editable = false;
    bool m_updating = false;
    QString m_storing; // the field whose box is being typed in
};

} // namespace qx::ui
