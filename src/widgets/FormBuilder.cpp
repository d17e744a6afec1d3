/*
 * Builds the editor widgets for a list of field specs, lays them out on scrolling tab pages, and
 * binds each one to its field through a FieldBinder. MakeFieldEditor picks the widget by the
 * spec's kind and names it. BuildForm places each label and editor pair in a grid slot, creating a
 * page the first time its name appears. It reads fallback captions once, and puts the aside field
 * in one more column of the main page after the grids are finished.
 */
#include "FormBuilder.h"
#include "FieldBinding.h"
#include "GridLayout.h"
#include "MessageBox.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QToolButton>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTabWidget>

namespace qx::ui {

// Returns a widget with no parent, which the caller must place. Its object name is the kind's
// prefix plus the field name, unless the spec gives a name; with namesByKind off, every prefix is
// "edt".
QWidget *MakeFieldEditor(const FieldSpec &f, const FormOptions &o)
{
    using K = FieldSpec::Kind;
    QWidget *w = nullptr;
    QString prefix = QStringLiteral("edt");
    switch (f.kind) {
    case K::Edit: w = new QLineEdit; break;
    case K::Number: {
        auto *n = new NumberBox;
        n->setFormat(f.format.isEmpty() ? o.numberFormat : f.format);
        w = n;
        break;
    }
    case K::Date: w = new DateBox(nullptr, false); break;
    case K::DateTime: {
        auto *d = new DateBox(nullptr, true);
        if (!f.format.isEmpty())
            d->setDisplayFormat(f.format);
        w = d;
        break;
    }
    case K::Memo: {
        auto *m = new QPlainTextEdit;
        m->setTabChangesFocus(true);
        // A memo that spans the whole row gets 60 pixels of height instead of 44.
        m->setMinimumHeight(f.span >= o.columns ? 60 : 44);
        if (o.memoMaxHeight > 0)
            m->setMaximumHeight(std::max(o.memoMaxHeight, m->minimumHeight()));
        w = m;
        break;
    }
    case K::Check:
        w = new QCheckBox;
        prefix = QStringLiteral("chk");
        break;
    case K::PickList:
        w = new LookupCombo(LookupCombo::Source::PickList, f.list);
        prefix = QStringLiteral("cbb");
        break;
    case K::Operators:
        w = new LookupCombo(LookupCombo::Source::Operators);
        prefix = QStringLiteral("cbb");
        break;
    case K::Distinct: {
        auto *c = new LookupCombo(LookupCombo::Source::Distinct);
        c->setDistinctSource(o.table, f.field);
        w = c;
        prefix = QStringLiteral("cbb");
        break;
    }
    case K::Partner:
        w = new LookupCombo(LookupCombo::Source::Partners);
        prefix = QStringLiteral("cbb");
        break;
    case K::Fixed:
        w = new LookupCombo(LookupCombo::Source::Fixed, f.list);
        prefix = QStringLiteral("cbb");
        break;
    case K::Radio:
        w = new ChoiceButtons(f.list);
        prefix = QStringLiteral("rg");
        break;
    }
    if (!o.namesByKind)
        prefix = QStringLiteral("edt");
    w->setObjectName(f.name.isEmpty() ? prefix + f.field : f.name);
    return w;
}

void BuildForm(QTabWidget *pages, FieldBinder *binder, const QList<FieldSpec> &fields, const FormOptions &o)
{
    QHash<QString, QString> captions;
    bool captionsRead = false;
    QHash<QString, QGridLayout *> grids;
    QHash<QString, int> nextSlot;
    const int cols = std::max(1, o.columns);
    // Tabs appear in the order in which their page names first occur among the fields.
    auto layoutOf = [&](const QString &page) {
        if (QGridLayout *g = grids.value(page))
            return g;
        auto *scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *inner = new QWidget;
        auto *g = new QGridLayout(inner);
        g->setContentsMargins(8, 8, 8, 8);
        g->setHorizontalSpacing(6);
        g->setVerticalSpacing(5);
        scroll->setWidget(inner);
        pages->addTab(scroll, page);
        grids.insert(page, g);
        return g;
    };
    using K = FieldSpec::Kind;
    QWidget *aside = nullptr;
    for (const FieldSpec &f : fields) {
        // The aside field is bound but not placed in the grid here; it is added after every grid
        // is finished.
        if (!o.asideField.isEmpty() && f.field.compare(o.asideField, Qt::CaseInsensitive) == 0) {
            aside = MakeFieldEditor(f, o);
            if (auto *memo = qobject_cast<QPlainTextEdit *>(aside)) {
                memo->setPlaceholderText(f.caption);
                memo->setMaximumHeight(QWIDGETSIZE_MAX);
            }
            binder->bind(aside, f.field);
            continue;
        }
        const QString page = f.page.isEmpty() ? o.mainPage : f.page;
        QGridLayout *g = layoutOf(page);
        // A slot counts field positions row by row across a page; each position takes two grid
        // columns, one for the label and one for the editor.
        int &slot = nextSlot[page];
        const int span = std::clamp(f.span, 1, cols);
        // A field that would overrun the row starts the next one. For example, with cols 3, slot 5
        // and span 2: 2 + 2 > 3, so slot becomes 6.
        if (slot % cols + span > cols)
            slot += cols - slot % cols;
        if (f.kind == K::Memo && span == cols && slot % cols != 0)
            slot += cols - slot % cols;
        // For example, slot 7 with cols 3 gives row 2 and grid column 2.
        const int row = slot / cols, col = (slot % cols) * 2;
        QString caption = f.caption;
        if (caption.isEmpty()) {
            // Captions are read only once, for the first field without a caption; if the read
            // fails, the hash stays empty and the field name is used.
            if (!captionsRead) {
                captionsRead = true;
                Guard(nullptr, [&] { captions = GetGridCaptions(o.gridId); });
            }
            caption = captions.value(f.field.toLower());
            caption = (caption.isEmpty() ? f.field : caption) + QStringLiteral("：");
        }
        QWidget *w = MakeFieldEditor(f, o);
        auto *label = new QLabel(caption);
        label->setObjectName(QStringLiteral("lbl") + f.field);
        label->setAlignment(Qt::AlignRight | (f.kind == K::Memo ? Qt::AlignTop : Qt::AlignVCenter));
        label->setBuddy(w);
        g->addWidget(label, row, col);
        if (f.nowButton) {
            // "+" puts in the clock's now while the box is editable.
            auto *cell = new QWidget;
            auto *h = new QHBoxLayout(cell);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(2);
            h->addWidget(w, 1);
            auto *now = new QToolButton(cell);
            now->setObjectName(QStringLiteral("btnNow") + f.field);
            now->setText(QStringLiteral("+"));
            now->setToolTip(QStringLiteral("填入当前日期和时间"));
            // nowButton must be set only on Date or DateTime kinds, since the editor is cast to
            // DateBox without a check.
            auto *box = static_cast<DateBox *>(w);
            QObject::connect(now, &QToolButton::clicked, box, [box] {
                if (!box->isReadOnly())
                    box->setValue(ClockNow());
            });
            h->addWidget(now);
            // The editor covers its own column plus the two columns of each further slot it spans:
            // span 2 gives 3 columns.
            g->addWidget(cell, row, col + 1, 1, span * 2 - 1);
        } else {
            g->addWidget(w, row, col + 1, 1, span * 2 - 1);
        }
        slot += span;
        binder->bind(w, f.field);
        // Lock only changes bindings that already exist, so it must come after bind.
        if (f.locked || o.locked.contains(f.field))
            binder->lock(f.field);
    }
    for (QGridLayout *g : std::as_const(grids)) {
        for (int c = 0; c < cols; ++c) {
            // Label columns keep their width; editor columns share the extra space.
            g->setColumnStretch(c * 2, 0);
            g->setColumnStretch(c * 2 + 1, 1);
        }
        // A stretching empty row below the last one keeps the fields at the top of the page.
        g->setRowStretch(g->rowCount(), 1);
    }
    if (aside) {
        QGridLayout *g = layoutOf(o.mainPage);
        // The aside editor sits to the right of every field pair and spans down to, but not into,
        // the stretching row.
        g->addWidget(aside, 0, cols * 2, std::max(1, g->rowCount() - 1), 1);
        g->setColumnStretch(cols * 2, 1); // widens like one more column, not at the fields' cost
    }
}

} // namespace qx::ui
