/*
 * Builds a titled panel with one tool button per SideEntry, laid out in a grid, and runs an
 * entry's command when its button is clicked or when run() is called by name. An entry without its
 * own action opens a category or pick-list editor through two process-wide opener callbacks that
 * SetDictionaryEditors installs. If the matching opener is unset, the entry throws an Error that
 * Guard reports. run() looks entries up in the stored list, so setEntryEnabled updates both the
 * stored entry and its button.
 */
#include "SideGroupBar.h"
#include "MessageBox.h"

#include "core/Authority.h"
#include "core/Error.h"

#include <QGridLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace qx::ui {

namespace {
struct Openers {
    PickListEditorOpener pickList;
    CategoryEditorOpener categories;
};
// A function-local static, so the pair is created on first use and every bar shares the same
// openers.
Openers &openers()
{
    static Openers o;
    return o;
}
} // namespace

void SetDictionaryEditors(PickListEditorOpener pickList, CategoryEditorOpener categories)
{
    // Replaces both openers at once; passing an empty function makes the entries that need it
    // throw on their next run.
    openers() = {std::move(pickList), std::move(categories)};
}

SideGroupBar::SideGroupBar(QList<SideEntry> entries, const QString &title, int columns, QWidget *parent)
    : QWidget(parent), m_entries(std::move(entries))
{
    setObjectName(QStringLiteral("sideGroupBar"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);
    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("lblGroupBar"));
    m_title->setStyleSheet(QStringLiteral("background:#2F5597;color:white;padding:4px;font-weight:bold"));
    lay->addWidget(m_title);
    auto *items = new QGridLayout;
    items->setSpacing(2);
    // Prevents a division by zero in the grid placement. With two columns, entries 0 and 1 go to
    // row 0, and entry 2 goes to row 1, column 0.
    columns = std::max(columns, 1);
    int i = 0;
    for (const SideEntry &e : std::as_const(m_entries)) {
        auto *b = new QToolButton(this);
        b->setObjectName(e.name);
        b->setText(e.caption);
        b->setAutoRaise(true);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setEnabled(e.enabled);
        // Captures only the name, so each click looks the entry up again in run() and sees any
        // later change to its enabled flag.
        connect(b, &QToolButton::clicked, this, [this, name = e.name] { run(name); });
        items->addWidget(b, i / columns, i % columns);
        ++i;
    }
    lay->addLayout(items);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
}

void SideGroupBar::setTitle(const QString &title) { m_title->setText(title); }

QToolButton *SideGroupBar::button(const QString &name) const { return findChild<QToolButton *>(name); }

void SideGroupBar::setEntryEnabled(const QString &name, bool enabled)
{
    // Updates every entry with that name, duplicates included, but the button lookup updates only
    // the one child findChild returns.
    for (SideEntry &e : m_entries)
        if (e.name == name)
            e.enabled = enabled;
    if (QToolButton *b = button(name))
        b->setEnabled(enabled);
}

bool SideGroupBar::run(const QString &name)
{
    const auto it = std::find_if(m_entries.cbegin(), m_entries.cend(), [&](const SideEntry &e) { return e.name == name; });
    if (it == m_entries.cend() || !it->enabled)
        return false;
    const SideEntry e = *it; // the action may change the entries
    if (!e.authority.isEmpty()) {
        bool refused = true; // an error while checking refuses
        Guard(this, [&] { refused = LacksAuthority(e.authority, true); });
        if (refused)
            return false;
    }
    // run() returns what Guard returns, so an Error thrown here (such as a missing opener) makes
    // it false. An entry with no action, category or pick list does nothing inside the guard.
    return Guard(this, [&] {
        if (e.action) {
            e.action(this);
        } else if (!e.category.isEmpty()) {
            if (!openers().categories)
                throw Error(QStringLiteral("类别管理不可用。"));
            openers().categories(this, e.category);
        } else if (!e.pickList.isEmpty()) {
            if (!openers().pickList)
                throw Error(QStringLiteral("清单编辑不可用。"));
            openers().pickList(this, e.pickList, e.title);
        }
    });
}

// The code becomes the authority asked before the editor opens. With no action or category set,
// run() takes the pick-list branch.
SideEntry PickListEntry(const char *name, const QString &caption, const char *code, const QString &list, const QString &title)
{
    SideEntry e;
    e.name = QLatin1String(name);
    e.caption = caption;
    e.authority = QLatin1String(code);
    e.pickList = list;
    e.title = title;
    return e;
}


} // namespace qx::ui
